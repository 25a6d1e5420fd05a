#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velto {

// The argument of every friend invitation: `type` says where it comes from ("hud", "news",
// "noCredit", "pif", "private", "tournamentComplete", "TournamentStart", "Tournament", "wakeUp",
// "ranking").
struct InviteParams {
    std::string type;
    std::optional<std::vector<std::string>> fuidList;  // recipients to preselect
    std::optional<std::string> message;                // default the text FB_INVITE_MESSAGE
    std::optional<std::string> title;                  // default the text FB_INVITE_TITLE
};

}  // namespace velto
