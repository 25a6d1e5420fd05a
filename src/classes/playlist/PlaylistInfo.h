#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classes/ExtractSource.h"
#include "platform/core/Value.h"

namespace velto {

// One playlist as the server describes it; the catalogue changes only `imgUrl`.
struct PlaylistInfo {
    std::string id;
    std::string playlistLbl;
    std::string imgUrl;
    std::string thumbUrl;
    std::vector<ExtractSource> extracts;
    std::string pricingProfile;
    double xpBoost = 0;  // 0 when the server sent none

    // From an object record; ids sent as numbers become their text.
    static std::shared_ptr<PlaylistInfo> fromValue(const rt::Value& record);
};

using PlaylistInfoPtr = std::shared_ptr<PlaylistInfo>;

}  // namespace velto
