/*
 * Builds a playlist description from one server record. A record that is not an object gives empty
 * fields rather than a null pointer, so callers use the result unchecked.
 */
#include "classes/playlist/PlaylistInfo.h"

namespace velto {

std::shared_ptr<PlaylistInfo> PlaylistInfo::fromValue(const rt::Value& record) {
    auto info = std::make_shared<PlaylistInfo>();
    if (!record.isObject()) {
        return info;
    }
    // A null or missing field becomes an empty string, which the catalogue tests to put in its
    // default image.
    auto text = [&](const char* key) {
        const rt::Value& v = record[key];
        return v.isNullish() ? std::string() : v.toString();
    };
    info->id = text("id");
    info->playlistLbl = text("playlistLbl");
    info->imgUrl = text("imgUrl");
    info->thumbUrl = text("thumbUrl");
    info->pricingProfile = text("pricingProfile");
    info->xpBoost = record["xpBoost"].isNullish() ? 0 : record["xpBoost"].toNumber();
    if (record["extracts"].isArray()) {
        for (const rt::Value& e : record["extracts"].asArray()) {
            info->extracts.push_back(ExtractSource::fromValue(e));
        }
    }
    return info;
}

}  // namespace velto
