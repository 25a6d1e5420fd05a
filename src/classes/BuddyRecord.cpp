/*
 * Keeps a buddy's status and its rank in step: setStatus derives lvl from the text, so assigning
 * status directly would leave the old rank behind. An unknown text ranks like no status.
 */
#include "classes/BuddyRecord.h"

namespace velto {

int BuddyRecord::rankOf(const std::optional<std::string>& status) {
    if (!status) {
        return 99;
    }
    if (*status == "waiting") {
        return 0;
    }
    if (*status == "playing_3") {
        return 1;
    }
    if (*status == "playing_2") {
        return 2;
    }
    if (*status == "playing_1") {
        return 3;
    }
    if (*status == "playing_0") {
        return 4;
    }
    return 99;
}

void BuddyRecord::setStatus(std::optional<std::string> s) {
    status = std::move(s);
    lvl = rankOf(status);
}

}  // namespace velto
