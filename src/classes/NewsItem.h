#pragma once

#include <string>

#include "platform/core/Value.h"

namespace velto {

// One entry of the news reply: shown in the home screen's rotation or as a news popup.
struct NewsItem {
    static constexpr const char* SCREEN = "SCREEN";
    static constexpr const char* POPUP = "POPUP";

    rt::Value newsId;
    std::string displayMode;
    std::string title;    // HTML
    std::string details;  // HTML
    std::string picture;
    std::string url;  // "http..." or a navigation action; "" for none
    std::string button = "CLOSE";
    double duration = 10;  // seconds on the home screen
    std::string type;

    // Missing or null members keep their defaults.
    static NewsItem fromValue(const rt::Value& value);
    rt::Value toValue() const;
};

}  // namespace velto
