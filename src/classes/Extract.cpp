/*
 * Builds an Extract from a loosely typed record, putting defaults in place of missing or zero
 * numbers, and finds the address of a picture by its kind on request.
 */
#include "classes/Extract.h"

namespace velto {

namespace {
// A falsy value (missing, null, 0, false, empty text) gives the default.
std::int32_t intOr(const rt::Value& v, std::int32_t fallback) {
    if (!v.toBoolean()) {
        return fallback;
    }
    // A truthy value can still convert to 0, as 0.5 does when truncated, so the default is applied
    // again here: a questType of 0.5 ends as 1.
    std::int32_t n = v.toInt();
    return n != 0 ? n : fallback;
}
}  // namespace

Extract::Extract(const rt::Value& data) {
    questType = intOr(data["questType"], 1);
    questOrder = intOr(data["questOrder"], 0);
    questTotal = intOr(data["questTotal"], 0);
    points = intOr(data["points"], 0);
    negPoints = intOr(data["negPoints"], 0);
    id = intOr(data["id"], 0);
    trackId = intOr(data["trackId"], 0);
    if (data["extracts"].isArray()) {
        std::vector<ExtractSource> sources;
        for (const rt::Value& s : data["extracts"].asArray()) {
            sources.push_back(ExtractSource::fromValue(s));
        }
        extracts = std::move(sources);
    }
    if (data["theme"].toBoolean()) {
        theme = data["theme"].toString();
    }
    topicId = intOr(data["topicId"], DEFAULT_TOPIC);
    if (data["pictures"].isObject()) {
        pictures = data["pictures"];
    }
    encrypted = intOr(data["encrypted"], 0);
}

std::string Extract::pictureUrl(const std::string& kind) const {
    const rt::Value& p = pictures[kind];
    std::string url;
    // A kind holds either the address itself or a list whose first entry carries it as url;
    // anything else leaves the address empty.
    if (p.isString()) {
        url = p.asString();
    } else if (p.isArray() && p.size() > 0 && !p[0]["url"].isNullish()) {
        url = p[0]["url"].toString();
    }
    // Only the value 1 marks the address as Base64 text; with any other it is returned as it came.
    return encrypted == 1 ? ExtractSource::decodeBase64(url) : url;
}

}  // namespace velto
