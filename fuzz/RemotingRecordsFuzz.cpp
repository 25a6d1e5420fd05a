// A remoting reply packet whose bodies are read as the records the remoting services bring:
// buddy requests and last opponents, and the news items with their action strings.
#include <cstddef>
#include <cstdint>

#include "classes/BuddyContact.h"
#include "classes/NavigationAction.h"
#include "classes/NewsItem.h"
#include "platform/amf/RemotingEnvelope.h"

namespace {

void readNews(const rt::Value& list) {
    if (!list.isArray()) {
        return;
    }
    for (const rt::Value& raw : list.asArray()) {
        if (raw.isNullish()) {
            continue;
        }
        velto::NewsItem item = velto::NewsItem::fromValue(raw);
        (void)velto::NavigationAction::split(item.url);
        // A stored news item reads back as itself.
        velto::NewsItem again = velto::NewsItem::fromValue(item.toValue());
        if (again.url != item.url || again.title != item.title ||
            again.displayMode != item.displayMode || again.duration != item.duration) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto packet = rt::amf::RemotingEnvelope::decode(data, size);
    if (!packet) {
        return 0;
    }
    for (const auto& m : packet->messages) {
        for (const auto& c : velto::BuddyContact::listFrom(m.body)) {
            (void)c.fullName.toString();
        }
        readNews(m.body);
    }
    return 0;
}
