/*
 * Reads one unlock price from a server record, with empty text or 0 for missing fields. The id
 * keeps its raw value, to be sent back as received.
 */
#include "classes/playlist/PricingOption.h"

namespace velto {

PricingOption PricingOption::fromValue(const rt::Value& record) {
    PricingOption o;
    if (!record.isObject()) {
        return o;
    }
    o.id = record["id"];
    o.cur = record["cur"].isNullish() ? std::string() : record["cur"].toString();
    o.amount = record["amount"].isNullish() ? 0 : record["amount"].toNumber();
    o.lbl = record["lbl"].isNullish() ? std::string() : record["lbl"].toString();
    return o;
}

}  // namespace velto
