/*
 * Turns one server record into a ResultEntry, keeping a missing score and a points field that is
 * not a list as none, distinct from a zero score or an empty list.
 */
#include "classes/ResultEntry.h"

#include "classes/Payload.h"

namespace velto {

ResultEntry ResultEntry::fromValue(const rt::Value& record) {
    ResultEntry e;
    e.AMFUserId = Payload::integer(record["AMFUserId"]);
    e.rank = Payload::integer(record["rank"]);
    if (!record["score"].isNullish()) {
        e.score = Payload::num(record["score"]);
    }
    if (record["points"].isArray()) {
        std::vector<PointsEvent> steps;
        for (const rt::Value& p : record["points"].asArray()) {
            steps.push_back(PointsEvent::fromValue(p));
        }
        e.points = std::move(steps);
    }
    return e;
}

}  // namespace velto
