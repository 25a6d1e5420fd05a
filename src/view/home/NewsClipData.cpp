/*
 * Turns a news item into clip data: a lone item gets duration 0, an untitled one keeps the default
 * single space.
 */
#include "view/home/NewsClipData.h"

namespace velto {

NewsClipData NewsClipData::from(const NewsItem& item, bool alone) {
    NewsClipData data;
    data.duration = alone ? 0 : item.duration > 0 ? item.duration : DEFAULT_DURATION;
    if (!item.title.empty()) {
        data.title = item.title;
    }
    data.url = item.url;
    data.imageUrl = item.picture;
    data.message = item.details;
    return data;
}

}  // namespace velto
