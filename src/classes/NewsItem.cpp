/*
 * Converts news entries between dynamic values and the typed struct. Reading starts from a default
 * item and overwrites just what the value supplies, so writing that item back yields a complete
 * object, defaults included.
 */
#include "classes/NewsItem.h"

#include <cmath>

namespace velto {

namespace {

// Leaves `out` untouched for a missing or null member, which is how the caller's default survives.
void readText(const rt::Value& v, std::string_view key, std::string& out) {
    const rt::Value& m = v[key];
    if (!m.isNullish()) {
        out = m.toString();
    }
}

}  // namespace

NewsItem NewsItem::fromValue(const rt::Value& value) {
    NewsItem item;
    item.newsId = value["newsId"];
    readText(value, "displayMode", item.displayMode);
    readText(value, "title", item.title);
    readText(value, "details", item.details);
    readText(value, "picture", item.picture);
    readText(value, "url", item.url);
    readText(value, "button", item.button);
    readText(value, "type", item.type);
    double d = value["duration"].toNumber();
    // A zero, negative or non-finite duration also leaves the default of 10 seconds in place.
    if (!value["duration"].isNullish() && std::isfinite(d) && d > 0) {
        item.duration = d;
    }
    return item;
}

rt::Value NewsItem::toValue() const {
    return rt::Value::object({{"newsId", newsId},
                              {"displayMode", displayMode},
                              {"title", title},
                              {"details", details},
                              {"picture", picture},
                              {"url", url},
                              {"button", button},
                              {"duration", duration},
                              {"type", type}});
}

}  // namespace velto
