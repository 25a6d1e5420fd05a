// The playlist catalogue's JSON reply, read record by record as the catalogue reads it: the
// playlists with their extracts, the lists of entries and the pricing profiles.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "classes/playlist/PlaylistEntry.h"
#include "classes/playlist/PlaylistInfo.h"
#include "classes/playlist/PricingOption.h"
#include "platform/core/Value.h"

namespace {

void readEntries(const rt::Value& list) {
    if (!list.isArray()) {
        return;
    }
    for (const rt::Value& v : list.asArray()) {
        auto e = velto::PlaylistEntry::fromValue(v);
        (void)e->hasFreeGames();
    }
}

void readPlaylists(const rt::Value& list) {
    if (!list.isArray()) {
        return;
    }
    for (const rt::Value& v : list.asArray()) {
        auto info = velto::PlaylistInfo::fromValue(v);
        for (const auto& s : info->extracts) {
            (void)s.audioUrl();
            (void)s.storeLabel();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reply = rt::Value::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!reply) {
        return 0;
    }
    // The whole catalogue, and the list of every playlist (an array of playlists).
    readPlaylists((*reply)["playlists"]);
    readPlaylists(*reply);
    for (const char* key : {"featured", "unlocked", "programming", "jukebox", "masters"}) {
        readEntries((*reply)[key]);
    }
    const rt::Value& pricing = (*reply)["pricing"];
    if (pricing.isObject()) {
        for (const auto& [profile, options] : pricing.asObject()) {
            if (!options.isArray()) {
                continue;
            }
            for (const rt::Value& o : options.asArray()) {
                (void)velto::PricingOption::fromValue(o);
            }
        }
    }
    return 0;
}
