#pragma once

#include <string>
#include <string_view>

namespace velto {

// An achievement's id: a category, "_" and a number, as "BUZZER_7". For category "CAT" the
// number is a music topic id.
class AchievementId {
  public:
    // The part before the first "_"; the whole id when there is none.
    static std::string category(std::string_view id);
    // The number after the first "_"; 0 when there is none or it is no integer.
    static int type(std::string_view id);
};

}  // namespace velto
