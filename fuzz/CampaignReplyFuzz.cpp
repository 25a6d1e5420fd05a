// The campaign service's JSON reply read into the current campaign.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "classes/CampaignData.h"
#include "platform/core/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reply = rt::Value::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!reply) {
        return 0;
    }
    auto campaign = velto::CampaignData::fromJson(*reply);
    // A campaign must come back exactly when the reply is a JSON object: a reply such as [] or 3
    // parses but must give none.
    if (campaign.has_value() != reply->isObject()) {
        __builtin_trap();
    }
    // An offer that is present must not be empty.
    if (campaign && campaign->popup && campaign->popup->offer && campaign->popup->offer->empty()) {
        __builtin_trap();
    }
    if (campaign) {
        (void)campaign->id.toString();
    }
    return 0;
}
