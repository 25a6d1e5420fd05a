/*
 * Turns a server record into an AnswerResult. The label and the score stay unset when they are
 * null or missing, so a score of 0 remains distinct from no score at all.
 */
#include "classes/AnswerResult.h"

#include "classes/Payload.h"

namespace velto {

AnswerResult AnswerResult::fromValue(const rt::Value& record) {
    AnswerResult r;
    r.AMFUserId = Payload::integer(record["AMFUserId"]);
    if (!record["label"].isNullish()) {
        r.label = record["label"].toString();
    }
    r.success = record["success"].toBoolean();
    r.time = Payload::num(record["time"]);
    if (!record["score"].isNullish()) {
        r.score = Payload::num(record["score"]);
    }
    r.penalty = Payload::num(record["penalty"]);
    r.resumeTime = Payload::num(record["resumeTime"]);
    return r;
}

}  // namespace velto
