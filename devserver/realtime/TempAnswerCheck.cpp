#include "realtime/TempAnswerCheck.h"

namespace devserver {

bool TempAnswerCheck::keepOpen(const std::optional<GameDirector::Floor>& floor, double questionId,
                               const std::string&, double) {
    if (!floor || floor->questionId != questionId) {
        return false;
    }
    // The box stays open, empty or not, until shortly before the director's deadline, so that
    // what is typed goes in time; the client shows that one deadline to the player, so an
    // empty box is never closed before it.
    double left = GameDirector::ANSWER_TIME - floor->heldFor;
    return left > SEND_MARGIN_MS;
}

}  // namespace devserver
