/*
 * Cuts a catalogue string at its commas and builds an item from up to four fields, with defaults
 * for those missing or empty.
 */
#include "avatar3D/CatalogEntry.h"

#include <charconv>
#include <vector>

namespace velto {

namespace {
// Reads the number the text starts with: "50x" gives 50, while no number or one too large for int
// gives 0.
int wholeNumber(std::string_view t) {
    int v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() ? v : 0;
}
}  // namespace

ItemPtr CatalogEntry::parse(std::string_view entry) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (fields.size() < 4) {
        auto comma = entry.find(',', start);
        fields.push_back(
            entry.substr(start, comma == std::string_view::npos ? entry.npos : comma - start));
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    if (fields.empty() || fields[0].empty()) {
        return nullptr;
    }
    auto item = std::make_shared<Item>();
    // "12,HAT,,50" gives the id I12, the name HAT, the default group, and 50 as both price and
    // cash.
    item->itemId = "I" + std::string(fields[0]);
    item->name =
        fields.size() > 1 && !fields[1].empty() ? std::string(fields[1]) : "item" + item->itemId;
    if (fields.size() > 2 && !fields[2].empty()) {
        item->group = std::string(fields[2]);
    }
    if (fields.size() > 3) {
        item->price = item->cash = wholeNumber(fields[3]);
    }
    return item;
}

}  // namespace velto
