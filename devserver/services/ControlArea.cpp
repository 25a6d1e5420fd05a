#include "services/ControlArea.h"

#include "DevServer.h"

namespace devserver {

namespace {

const char* const KNOWN[] = {"maintenance",   "failGetConfig", "slowMs",      "addSession",
                             "removeSession", "config",        "resetConfig", "gameMode",
                             "gameSteps",     "extractDelayMs"};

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
    std::string mode = command["gameMode"].isString() ? command["gameMode"].asString() : "";
    if (command.has("gameMode") && mode != "scripted" && mode != "playing") {
        return "gameMode is \"scripted\" or \"playing\"";
    }
    if (command.has("gameSteps") && !command["gameSteps"].isNumber()) {
        return "gameSteps needs a number";
    }
    if (command.has("extractDelayMs") && !command["extractDelayMs"].isNumber()) {
        return "extractDelayMs needs a number";
    }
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
        state.addSession(session["key"].asString(), session["uid"].toNumber());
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
    for (const auto& [key, value] : command["config"].asObject()) {
        state.setConfigOverride(key, value);
    }
    return {};
}

void ControlArea::install(DevServer& server) {
    DevState& state = server.state();
    server.http().Post(PATH, [&state](const httplib::Request& req, httplib::Response& res) {
        // Bound to the loopback already; checked again so the endpoint stays local whatever
        // the binding becomes.
        if (req.remote_addr != "127.0.0.1" && req.remote_addr != "::1") {
            res.status = 403;
            return;
        }
        auto command = rt::Value::parseJson(req.body);
        std::string error = command ? apply(*command, state) : "invalid JSON";
        res.status = error.empty() ? 200 : 400;
        res.set_content(error.empty() ? rt::Value::object({{"ok", true}}).toJson()
                                      : rt::Value::object({{"error", error}}).toJson(),
                        "application/json");
    });
}

}  // namespace devserver
