#pragma once

#include <string>

#include "classes/NewsItem.h"

namespace velto {

// What one news item gives the clip that shows it on the home screen.
struct NewsClipData {
    // Seconds on show when the item gives none (or 0).
    static constexpr double DEFAULT_DURATION = 10;

    // Seconds on show; 0 keeps the clip on show until the list changes.
    double duration = DEFAULT_DURATION;
    // A text id, or any other text shown as it is.
    std::string title = " ";
    // A web link or a navigation action; empty for none.
    std::string url;
    std::string imageUrl;
    std::string message;

    // `alone`: the list holds only this item.
    static NewsClipData from(const NewsItem& item, bool alone);
};

}  // namespace velto
