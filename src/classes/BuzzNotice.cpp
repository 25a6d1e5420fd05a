/*
 * Reads a buzz record into a BuzzNotice; buzzType is stored as received, and isStrong later
 * accepts only the exact text "strong".
 */
#include "classes/BuzzNotice.h"

#include "classes/Payload.h"

namespace velto {

BuzzNotice BuzzNotice::fromValue(const rt::Value& record) {
    BuzzNotice n;
    n.AMFUserId = Payload::integer(record["AMFUserId"]);
    n.buzzType = Payload::text(record["buzzType"]);
    n.time = Payload::num(record["time"]);
    n.timeLeft = Payload::num(record["timeLeft"]);
    n.pauseTime = Payload::num(record["pauseTime"]);
    return n;
}

}  // namespace velto
