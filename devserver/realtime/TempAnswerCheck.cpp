#include "realtime/TempAnswerCheck.h"

namespace devserver {

bool TempAnswerCheck::keepOpen(const std::optional<GameDirector::Floor>& floor, double questionId,
                               const std::string& text, double check) {
    if (!floor || floor->questionId != questionId) {
        return false;
    }
    // A person needs a few seconds after the buzz to start typing (the keyboard slides in
    // first), so an empty field stays open that long; once they type, the box stays open until
    // shortly before the director's deadline, so that what they typed is sent in time. Both
    // the floor's age and the check count bound it, the count for a director whose clock stands
    // still between steps.
    double left = GameDirector::ANSWER_TIME - floor->heldFor;
    if (left <= SEND_MARGIN_MS) {
        return false;
    }
    bool blank = text.find_first_not_of(" \t") == std::string::npos;
    if (blank) {
        return floor->heldFor < EMPTY_GRACE_MS && check < EMPTY_GRACE_CHECKS;
    }
    return true;
}

}  // namespace devserver
