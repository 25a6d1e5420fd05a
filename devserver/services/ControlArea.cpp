/*
 * Lets tests change the running server with one JSON object whose keys are commands. A POST first
 * passes refusal, which looks at the peer, the origin and the content type; the body is then
 * parsed and given to apply. There the checks come first and the writes to DevState follow in one
 * transaction, so a command that fails a check changes nothing. Error texts travel as strings and
 * an empty one means success, which the handler turns into status 200 or 400. The campaign control
 * route relies on the same refusal.
 */
#include "services/ControlArea.h"

#include <algorithm>
#include <cctype>

#include "DevServer.h"

namespace devserver {

namespace {

// A key missing here is refused before its value is looked at, so a new command has to be listed
// here as well as handled in apply. "abuseReports" and "privateNotifications" have no step in
// apply: the handler in install answers them.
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

// The whole numbers each value may take; anything else is refused, not clamped.
struct Range {
    // Serves both as the key looked up in the command and as the name in the error text. Both
    // bounds are inclusive.
    const char* name;
    double low;
    double high;
};

// Below 2147483647, so an amount that passes the check still fits a 32-bit int when it is
// converted in apply.
constexpr double MAX_AMOUNT = 1e9;
constexpr Range FAIL_GET_CONFIG{"failGetConfig", 0, 1000};
constexpr Range SLOW_MS{"slowMs", 0, 60000};
constexpr Range EXTRACT_DELAY_MS{"extractDelayMs", 0, 10000};
constexpr Range GAME_STEPS{"gameSteps", 0, 10000};
constexpr Range USER_ID{"userId", 0, 2147483647};

// An error text when `value` is not a whole number within `range`.
std::string outOfRange(const rt::Value& value, const Range& range) {
    // A value that is not a number is replaced by one far below each lower bound, so it fails the
    // same test and gets the same message.
    double n = value.isNumber() ? value.asNumber() : -1e300;
    // The bounds come before the cast because converting a double that long long cannot hold is
    // undefined. A NaN fails the first comparison, and 2.5 is refused because its cast gives 2.
    if (n >= range.low && n <= range.high && n == static_cast<double>(static_cast<long long>(n))) {
        return {};
    }
    // to_string on a double would print decimals; through long long the text reads "slowMs needs a
    // whole number from 0 to 60000".
    auto whole = [](double d) { return std::to_string(static_cast<long long>(d)); };
    return std::string(range.name) + " needs a whole number from " + whole(range.low) + " to " +
           whole(range.high);
}

// The first value of `command` out of its range, as an error text; none when all hold.
std::string firstOutOfRange(const rt::Value& command) {
    // The first error found is returned, in the order of this list and not in that of the request.
    for (const Range* r : {&FAIL_GET_CONFIG, &SLOW_MS, &EXTRACT_DELAY_MS, &GAME_STEPS}) {
        if (command.has(r->name)) {
            if (std::string error = outOfRange(command[r->name], *r); !error.empty()) {
                return error;
            }
        }
    }
    const rt::Value& wallet = command["wallet"];
    if (command.has("wallet")) {
        // Tested without asking whether it is there, unlike the amounts below: a wallet command
        // must say whose wallet it means.
        if (std::string error = outOfRange(wallet["userId"], USER_ID); !error.empty()) {
            return "wallet " + error;
        }
        for (const char* name : {"tokens", "coins", "masters"}) {
            // A null amount counts as left out, and apply then keeps the stored one.
            if (wallet.has(name) && !wallet[name].isNull()) {
                if (std::string e = outOfRange(wallet[name], {name, 0, MAX_AMOUNT}); !e.empty()) {
                    return "wallet " + e;
                }
            }
        }
    }
    const rt::Value& credits = command["credits"];
    if (command.has("credits") && credits.isObject()) {
        for (const char* name : {"tokens", "coins"}) {
            // There is no exception for null here, so a null credit amount is refused; leave the
            // key out to leave the amount open.
            if (credits.has(name)) {
                if (std::string e = outOfRange(credits[name], {name, 0, MAX_AMOUNT}); !e.empty()) {
                    return "credits " + e;
                }
            }
        }
    }
    return {};
}

}  // namespace

std::string ControlArea::apply(const rt::Value& command, DevState& state) {
    if (!command.isObject()) {
        return "a JSON object is expected";
    }
    // A misspelt command is reported to the test that sent it instead of being silently ignored.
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
    // A mode that is not a string becomes "" and so fails the test below. The transaction uses the
    // same variable later.
    std::string mode =
        command["gameMode"].isString() ? std::string(command["gameMode"].asString()) : "";
    if (command.has("gameMode") && mode != "scripted" && mode != "playing") {
        return "gameMode is \"scripted\" or \"playing\"";
    }
    const rt::Value& skill = command["botSkill"];
    // Null is let through and means that no skill is set. The negated range also refuses NaN.
    if (command.has("botSkill") && !skill.isNull() &&
        (!skill.isNumber() || !(skill.asNumber() >= 0 && skill.asNumber() <= 1))) {
        return "botSkill is a number from 0 to 1, or null";
    }
    const rt::Value& wallet = command["wallet"];
    if (command.has("wallet") && !wallet.isObject()) {
        return "wallet needs {userId, tokens, coins, masters}";
    }
    const rt::Value& credits = command["credits"];
    if (command.has("credits") && !credits.isObject()) {
        return "credits needs {tokens, coins}";
    }
    // Has to follow the wallet check above, because it reads the fields of the wallet without
    // testing that it is an object.
    if (std::string error = firstOutOfRange(command); !error.empty()) {
        return error;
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
        // Runs before the "config" entries are stored, so one command can replace the whole set:
        // {"resetConfig": true, "config": {"DEBUG": true}} leaves DEBUG as the only override. A
        // false value does nothing.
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
            // -1 lies outside the accepted 0 to 1, so it cannot be mistaken for a skill that was
            // asked for.
            state.setBotSkill(skill.isNull() ? -1 : skill.asNumber());
        }
        if (command.has("wallet")) {
            // Starts from the stored wallet so that amounts not given keep their value: {"userId":
            // 7, "coins": 20} changes the coins and leaves tokens and masters alone.
            DevState::Wallet w = state.wallet(wallet["userId"].asNumber());
            for (auto [name, field] : {std::pair{"tokens", &w.tokens}, std::pair{"coins", &w.coins},
                                       std::pair{"masters", &w.masters}}) {
                if (wallet[name].isNumber()) {
                    *field = wallet[name].toInt();
                }
            }
            state.setWallet(wallet["userId"].asNumber(), w);
        }
        if (command.has("credits")) {
            // An empty optional tells setCredits that the amount was not named, which is different
            // from naming 0.
            auto amount = [&credits](const char* key) {
                return credits.has(key) ? std::optional<int>(credits[key].toInt()) : std::nullopt;
            };
            state.setCredits(amount("tokens"), amount("coins"));
        }
        if (command.has("privateGame")) {
            std::string code(privateGame["code"].asString());
            // Codes are stored in upper case, so "ab12" is added as "AB12". The cast to unsigned
            // char is needed because toupper is undefined for negative values.
            for (auto& c : code) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            state.addPrivateGame(code, privateGame["playlistLbl"].toString());
        }
        // Values are stored as they come, null included; ConfigArea::configuration later takes a
        // null as the removal of that key.
        for (const auto& [key, value] : command["config"].asObject()) {
            state.setConfigOverride(key, value);
        }
    });
    return {};
}

// Only works out the status. The caller has to set it and return, and must do so before it reads
// the body.
std::optional<int> ControlArea::refusal(const httplib::Request& req, const DevServer& server) {
    // Bound to the loopback already; checked again so the endpoint stays local whatever the
    // binding becomes.
    if (req.remote_addr != "127.0.0.1" && req.remote_addr != "::1") {
        return 403;
    }
    // Every Origin the request names must be ours: a foreign one after ours is still foreign.
    std::string port = ":" + std::to_string(server.port());
    // A header may occur more than once, so the whole range is walked. A request without an
    // Origin, as a test client outside a browser usually sends, skips the loop.
    auto [first, last] = req.headers.equal_range("Origin");
    for (auto it = first; it != last; ++it) {
        if (it->second != "http://127.0.0.1" + port && it->second != "http://localhost" + port) {
            return 403;
        }
    }
    std::string type = req.get_header_value("Content-Type");
    // Cuts the parameters off: "application/json; charset=utf-8" leaves "application/json".
    // Without a ";" find gives npos and the whole text is kept. The loop below removes spaces left
    // in front of the ";".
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
    // The handler keeps references to the server and its state, so both must live as long as
    // requests can arrive.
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
                           // The error is tested first because an empty one proves that the body
                           // was parsed; only then may *command be read.
                           if (error.empty() && (*command)["privateNotifications"].toBoolean()) {
                               reply.set("privateNotifications", state.privateNotifications());
                           }
                           res.set_content(reply.toJson(), "application/json");
                       });
}

}  // namespace devserver
