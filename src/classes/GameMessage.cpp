/*
 * Reads a message record, keeping the default type when the record's type is missing, null or
 * empty.
 */
#include "classes/GameMessage.h"

#include "classes/Payload.h"

namespace velto {

GameMessage GameMessage::fromValue(const rt::Value& record) {
    GameMessage m;
    m.message = Payload::text(record["message"]);
    if (!record["type"].isNullish() && !record["type"].toString().empty()) {
        m.type = record["type"].toString();
    }
    m.sender = Payload::integer(record["sender"]);
    double d = Payload::num(record["duration"]);
    // A duration of 0 cannot be requested: it is replaced by the default of 5000.
    m.duration = d != 0 ? d : DEFAULT_DURATION;
    return m;
}

}  // namespace velto
