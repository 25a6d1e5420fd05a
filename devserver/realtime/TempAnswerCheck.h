#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"
#include "realtime/GameDirector.h"

namespace devserver {

// The answer to a typed-answer box's automatic check ("checkTempAnswer"): true keeps the box
// open for another check, false has the client send what is typed now.
class TempAnswerCheck {
  public:
    // The box's text is sent, typed or empty, at the latest this long before the director's
    // own deadline.
    static constexpr double SEND_MARGIN_MS = 2500;

    // `floor` is the caller's floor in the game they play in (empty when they are not
    // answering); `questionId`, `text` and `check` come from the call.
    static bool keepOpen(const std::optional<GameDirector::Floor>& floor, double questionId,
                         const std::string& text, double check);
    // The call's arguments [user id, question id, text so far, check number] from the session's
    // user `sessionUserId`; `floorOf` finds that user's floor.
    template <class FloorOf>
    static bool answer(double sessionUserId, const rt::Array& args, FloorOf&& floorOf) {
        if (args.size() < 4 || !args[0].isNumber() || args[0].asNumber() != sessionUserId ||
            !args[1].isNumber() || !args[2].isString() || !args[3].isNumber()) {
            return false;
        }
        return keepOpen(floorOf(sessionUserId), args[1].asNumber(), std::string(args[2].asString()),
                        args[3].asNumber());
    }
};

}  // namespace devserver
