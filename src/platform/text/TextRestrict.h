#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt {

// The characters an input field accepts, in the runtime's restrict syntax: characters and
// ranges ("A-Z0-9"), "^" switching between accepting and excluding what follows ("A-Z^Q"),
// and "\" taking the next character literally ("\-", "\^", "\\"). A pattern that begins with
// "^" starts from every character accepted ("^0-9"), any other from none. An empty pattern
// accepts everything.
class TextRestrict {
  public:
    TextRestrict() = default;
    explicit TextRestrict(std::string_view pattern);

    bool allows(char32_t c) const;
    // What typing `c` inserts: `c`, its other case when only that is accepted, or 0 for nothing.
    char32_t filter(char32_t c) const;
    const std::string& pattern() const { return pattern_; }
    bool empty() const { return pattern_.empty(); }

  private:
    struct Range {
        char32_t lo, hi;
        bool exclude;
    };
    std::string pattern_;
    std::vector<Range> ranges_;
    bool startsAccepting_ = true;
};

}  // namespace rt
