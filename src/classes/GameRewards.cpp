/*
 * Converts the end-of-game payload into typed gauges, reading four sub-records with one shared
 * reader and leaving number conversion to Payload.
 */
#include "classes/GameRewards.h"

#include "classes/Payload.h"

namespace velto {

ResultStat ResultStat::fromValue(const rt::Value& record) {
    ResultStat s;
    s.newValue = Payload::num(record["new"]);
    s.old = Payload::num(record["old"]);
    s.floor = Payload::num(record["floor"]);
    s.step = Payload::num(record["step"]);
    s.next = Payload::num(record["next"]);
    s.delta = Payload::num(record["delta"]);
    s.nbTokens = Payload::integer(record["nbTokens"]);
    return s;
}

GameRewards GameRewards::fromValue(const rt::Value& record) {
    GameRewards r;
    r.win = record["win"].toBoolean();
    r.answers = ResultStat::fromValue(record["answers"]);
    r.velto = ResultStat::fromValue(record["velto"]);
    r.victories = ResultStat::fromValue(record["victories"]);
    r.xp = ResultStat::fromValue(record["xp"]);
    // Keeps the whole payload beside the typed fields, so entries that have no member here can
    // still be read.
    r.raw = record;
    return r;
}

}  // namespace velto
