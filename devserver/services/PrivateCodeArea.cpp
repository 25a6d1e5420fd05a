/*
 * Looks up a private game by its code in the shared state and gives the same error whether the
 * code is missing, too long or unknown.
 */
#include "services/PrivateCodeArea.h"

#include <cctype>

#include "DevServer.h"

namespace devserver {

void PrivateCodeArea::install(DevServer& server) {
    server.jsonService().add(
        "getPrivateGame",
        [](const JsonRequest& req) {
            std::string code = req.param("nsid");
            if (code.empty() || code.size() > MAX_CODE) {
                return JsonReply::failure("UNKNOWN_NSID", UNKNOWN_CODE);
            }
            // The code is looked up in upper case, so "ab12" asks for "AB12"; toupper needs the
            // unsigned char cast because negative values are undefined.
            for (auto& c : code) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            auto game = req.state.privateGame(code);
            if (!game) {
                return JsonReply::failure("UNKNOWN_NSID", UNKNOWN_CODE);
            }
            return JsonReply::ok(rt::Value::object(
                {{"nsId", game->nsId}, {"sfsId", 1}, {"playlistLbl", game->playlistLbl}}));
        },
        true);
}

}  // namespace devserver
