/*
 * Builds contacts from the loosely typed records of a reply, singly or from a list, reading absent
 * texts as empty.
 */
#include "classes/BuddyContact.h"

namespace velto {

BuddyContact BuddyContact::fromValue(const rt::Value& r) {
    BuddyContact c;
    c.userId = r["userId"].toNumber();
    c.pseudo = r["pseudo"].isNullish() ? "" : r["pseudo"].toString();
    // A missing fuid is normalised to null, whereas fullName keeps its undefined.
    c.fuid = r["fuid"].isNullish() ? rt::Value::null() : r["fuid"];
    c.fullName = r["fullName"];
    c.scores = r["scores"].isNullish() ? "" : r["scores"].toString();
    return c;
}

std::vector<BuddyContact> BuddyContact::listFrom(const rt::Value& list) {
    std::vector<BuddyContact> out;
    if (!list.isArray()) {
        return out;
    }
    for (const auto& item : list.asArray()) {
        if (item.isObject()) {
            out.push_back(fromValue(item));
        }
    }
    return out;
}

}  // namespace velto
