/*
 * Splits an id at its first underscore, so "BUZZER_7" gives "BUZZER" and 7.
 */
#include "classes/achievements/AchievementId.h"

#include <charconv>

namespace velto {

std::string AchievementId::category(std::string_view id) {
    return std::string(id.substr(0, id.find('_')));
}

int AchievementId::type(std::string_view id) {
    auto sep = id.find('_');
    if (sep == std::string_view::npos) {
        return 0;
    }
    std::string_view digits = id.substr(sep + 1);
    int n = 0;
    // Parsing stops at the first non-digit, so "12x" gives 12; a number too large for int gives 0.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return ec == std::errc() ? n : 0;
}

}  // namespace velto
