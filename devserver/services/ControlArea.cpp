#include "services/ControlArea.h"

#include <algorithm>
#include <cctype>

#include "DevServer.h"

namespace devserver {

namespace {

const char* const KNOWN[] = {"maintenance",   "failGetConfig",
                             "slowMs",        "addSession",
                             "removeSession", "config",
                             "resetConfig",   "gameMode",
                             "gameSteps",     "extractDelayMs",
                             "gameDebug",     "wallet",
                             "abuseReports",  "privateNotifications",
                             "credits",       "privateGame",
                             "botSkill"};

bool known(const std::string& key) {
    for (const char* k : KNOWN) {
        if (key == k) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string ControlArea::apply(const rt::Value& command, DevState& state) {
    if (!command.isObject()) {
        return "a JSON object is expected";
    }
    for (const auto& [key, _] : command.asObject()) {
        if (!known(key)) {
            return "unknown command " + key;
        }
    }
    const rt::Value& session = command["addSession"];
    if (command.has("addSession") && (!session["key"].isString() || session["key"].size() == 0)) {
        return "addSession needs {key, uid}";
    }
    if (command.has("config") && !command["config"].isObject()) {
        return "config needs an object";
    }
    std::string mode =
        command["gameMode"].isString() ? std::string(command["gameMode"].asString()) : "";
    if (command.has("gameMode") && mode != "scripted" && mode != "playing") {
        return "gameMode is \"scripted\" or \"playing\"";
    }
    if (command.has("gameSteps") && !command["gameSteps"].isNumber()) {
        return "gameSteps needs a number";
    }
    const rt::Value& skill = command["botSkill"];
    if (command.has("botSkill") && !skill.isNull() &&
        (!skill.isNumber() || !(skill.asNumber() >= 0 && skill.asNumber() <= 1))) {
        return "botSkill is a number from 0 to 1, or null";
    }
    if (command.has("extractDelayMs") && !command["extractDelayMs"].isNumber()) {
        return "extractDelayMs needs a number";
    }
    const rt::Value& wallet = command["wallet"];
    if (command.has("wallet") && !wallet["userId"].isNumber()) {
        return "wallet needs {userId, tokens, coins, masters}";
    }
    const rt::Value& credits = command["credits"];
    if (command.has("credits") &&
        (!credits.isObject() || (credits.has("tokens") && !credits["tokens"].isNumber()) ||
         (credits.has("coins") && !credits["coins"].isNumber()))) {
        return "credits needs {tokens, coins}";
    }
    const rt::Value& privateGame = command["privateGame"];
    if (command.has("privateGame") &&
        (!privateGame["code"].isString() || privateGame["code"].size() == 0 ||
         privateGame["code"].size() > 64)) {
        return "privateGame needs {code, playlistLbl}";
    }
    // The keys of one command apply together.
    state.database().transaction([&](Database&) {
        if (command.has("maintenance")) {
            state.setMaintenance(command["maintenance"].toBoolean());
        }
        if (command.has("failGetConfig")) {
            state.setFailGetConfig(command["failGetConfig"].toInt());
        }
        if (command.has("slowMs")) {
            state.setSlowMs(command["slowMs"].toInt());
        }
        if (command.has("extractDelayMs")) {
            state.setExtractDelayMs(command["extractDelayMs"].toInt());
        }
        if (command.has("addSession")) {
            state.addSession(std::string(session["key"].asString()), session["uid"].toNumber());
        }
        if (command.has("removeSession")) {
            state.removeSession(command["removeSession"].toString());
        }
        if (command["resetConfig"].toBoolean()) {
            state.clearConfigOverrides();
        }
        if (command.has("gameMode")) {
            state.setGameScripted(mode == "scripted");
        }
        if (command.has("gameSteps")) {
            state.requestGameSteps(command["gameSteps"].toInt());
        }
        if (command.has("gameDebug")) {
            state.setGameDebug(command["gameDebug"].toBoolean());
        }
        if (command.has("botSkill")) {
            state.setBotSkill(skill.isNull() ? -1 : skill.asNumber());
        }
        if (command.has("wallet")) {
            DevState::Wallet w = state.wallet(wallet["userId"].asNumber());
            for (auto [name, field] : {std::pair{"tokens", &w.tokens}, std::pair{"coins", &w.coins},
                                       std::pair{"masters", &w.masters}}) {
                if (wallet[name].isNumber()) {
                    *field = std::max(0, wallet[name].toInt());
                }
            }
            state.setWallet(wallet["userId"].asNumber(), w);
        }
        if (command.has("credits")) {
            auto amount = [&credits](const char* key) {
                return credits.has(key) ? std::optional<int>(credits[key].toInt()) : std::nullopt;
            };
            state.setCredits(amount("tokens"), amount("coins"));
        }
        if (command.has("privateGame")) {
            std::string code(privateGame["code"].asString());
            for (auto& c : code) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            state.addPrivateGame(code, privateGame["playlistLbl"].toString());
        }
        for (const auto& [key, value] : command["config"].asObject()) {
            state.setConfigOverride(key, value);
        }
    });
    return {};
}

std::optional<int> ControlArea::refusal(const httplib::Request& req, const DevServer& server) {
    // Bound to the loopback already; checked again so the endpoint stays local whatever the
    // binding becomes.
    if (req.remote_addr != "127.0.0.1" && req.remote_addr != "::1") {
        return 403;
    }
    if (req.has_header("Origin")) {
        std::string origin = req.get_header_value("Origin");
        std::string port = ":" + std::to_string(server.port());
        if (origin != "http://127.0.0.1" + port && origin != "http://localhost" + port) {
            return 403;
        }
    }
    std::string type = req.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') {
        type.pop_back();
    }
    for (auto& c : type) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (type != "application/json") {
        return 415;
    }
    return std::nullopt;
}

void ControlArea::install(DevServer& server) {
    DevState& state = server.state();
    server.http().Post(PATH,
                       [&state, &server](const httplib::Request& req, httplib::Response& res) {
                           if (auto status = refusal(req, server)) {
                               res.status = *status;
                               return;
                           }
                           auto command = rt::Value::parseJson(req.body);
                           std::string error = command ? apply(*command, state) : "invalid JSON";
                           res.status = error.empty() ? 200 : 400;
                           rt::Value reply = error.empty() ? rt::Value::object({{"ok", true}})
                                                           : rt::Value::object({{"error", error}});
                           // What the games recorded, for tests to read back.
                           if (error.empty() && (*command)["abuseReports"].toBoolean()) {
                               reply.set("abuseReports", state.abuseReports());
                           }
                           if (error.empty() && (*command)["privateNotifications"].toBoolean()) {
                               reply.set("privateNotifications", state.privateNotifications());
                           }
                           res.set_content(reply.toJson(), "application/json");
                       });
}

}  // namespace devserver
