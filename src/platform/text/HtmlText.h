#pragma once

#include <string>
#include <string_view>

#include "platform/text/StyledText.h"

namespace rt {

// The HTML subset of text fields: <font color size face>, <b>, <i>, <u>, <br>, <p align>,
// <a href> (http and https targets only) and the entities &lt; &gt; &amp; &quot; &apos; &nbsp;
// &#n; &#xh;. Anything else, an unknown tag or a broken one, is shown as the text it is and
// never interpreted.
class HtmlText {
  public:
    // Appends the text of `html` to `out`, in `base` changed by the markup.
    static void parse(std::string_view html, const CharFormat& base, StyledText& out);
    // The text as HTML of the same subset; parsing it back gives the same text and formats
    // (but for leading and letter spacing, which the subset cannot say).
    static std::string toHtml(const StyledText& text);
    // Text made safe to put inside HTML: & < > " ' become entities.
    static std::string escape(std::string_view text);
    // Whether a link target may be kept: http or https only.
    static bool isSafeUrl(std::string_view url);
    // "event:TEXT": a link that only tells its field, with TEXT, and opens nothing.
    static bool isEventUrl(std::string_view url) { return url.rfind("event:", 0) == 0; }
};

}  // namespace rt
