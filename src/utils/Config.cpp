/*
 * Keeps one process-wide table of settings, which the typed getters read and convert on demand, so
 * a change shows at the next read. A load posts its request through ConfigChannel; the reply
 * passes through onReply into setValues, which merges the keys and sets the ready flag. Both
 * callbacks wait in the same static state until the reply or the error comes.
 */
#include "utils/Config.h"

#include <cctype>
#include <cmath>

#include "platform/core/StaticResets.h"
#include "utils/IConfigChannel.h"
#include "utils/Log.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "Config", [] { Config::resetForTests(); });
}  // namespace

namespace {

struct State {
    rt::Object values;
    bool isReady = false;
    std::function<void()> onComplete;
    std::function<void(const std::string&)> onError;
};

// Built on first use, so code that runs during the static initialisation of another source file
// can already use the table.
State& state() {
    static State s;
    return s;
}

}  // namespace

std::optional<std::string> Config::getStr(std::string_view key) {
    const rt::Value& v = getValue(key);
    // values() hands out the live table, so an empty key can exist there in spite of setValue; it
    // still reads as nothing here.
    if (key.empty() || v.isNullish()) {
        return std::nullopt;
    }
    return v.toString();
}

bool Config::getBoolean(std::string_view key) {
    std::optional<std::string> s = getStr(key);
    if (!s || s->empty()) {
        return false;
    }
    std::string upper;
    for (char c : *s) {
        // toupper is undefined for a negative char, hence the cast.
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // The whole text must match: "YES" or "ON " with a space gives false.
    return upper == "TRUE" || upper == "1" || upper == "Y" || upper == "ON";
}

double Config::getNum(std::string_view key) {
    double n = getValue(key).toNumber();
    return std::isnan(n) ? 0 : n;
}

std::int32_t Config::getInt(std::string_view key) {
    return getValue(key).toInt();
}

bool Config::exists(std::string_view key) {
    return !getValue(key).isNullish();
}

const rt::Value& Config::getValue(std::string_view key) {
    return state().values.get(key);
}

void Config::setValue(const std::string& key, rt::Value value) {
    if (key.empty()) {
        return;
    }
    state().values.set(key, std::move(value));
}

void Config::setValues(const rt::Value& object) {
    if (!object.isObject()) {
        return;
    }
    // A merge, not a replacement: with a=1 and b=2 stored, an object holding only b=3 leaves a at
    // 1.
    for (const auto& [k, v] : object.asObject()) {
        setValue(k, v);
    }
    state().isReady = true;
}

void Config::deleteValue(std::string_view key) {
    if (getValue(key).toBoolean()) {
        state().values.erase(key);
    }
}

bool Config::DEBUG() {
    return getBoolean("DEBUG");
}
void Config::setDEBUG(bool on) {
    setValue("DEBUG", on);
}

std::string Config::ROOT_PATH() {
    return getStr("ROOT_PATH").value_or("");
}
void Config::setROOT_PATH(std::string path) {
    setValue("ROOT_PATH", std::move(path));
}

std::string Config::MODE() {
    return getStr("MODE").value_or("");
}
std::string Config::LANG() {
    return getStr("LANG").value_or("");
}

rt::Object& Config::values() {
    return state().values;
}
bool Config::isReady() {
    return state().isReady;
}

void Config::loadFromUrl(const std::string& url, const rt::Value& vars,
                         std::function<void()> onComplete,
                         std::function<void(const std::string&)> onError) {
    // Stored before the post, because the channel may answer within the call.
    state().onComplete = std::move(onComplete);
    state().onError = std::move(onError);
    Log::info("[Config::loadFromUrl]", url);
    ConfigChannel::get().post(url + "getConfig", vars, &Config::onReply, &Config::onFailure);
}

void Config::onReply(const rt::Value& reply) {
    // Only a JSON object is a configuration: any other reply (empty, a number, a text) is a
    // failure even when an earlier load succeeded, so that an emptied table never passes for
    // a loaded one.
    if (!reply.isObject()) {
        // Calls a copy, since the callback may itself start a load or a reset that replaces the
        // stored function.
        if (auto fn = state().onError) {
            fn("INVALID JSON");
        }
        return;
    }
    setValues(reply);
    Log::info("[Config::loadFromUrl] COMPLETE");
    if (auto fn = state().onComplete) {
        fn();
    }
}

void Config::onFailure(int code, const std::string& msg) {
    Log::info("[Config::loadFromUrl]", code, msg);
    if (auto fn = state().onError) {
        fn(msg);
    }
}

void Config::reset() {
    Log::info("[Config::reset]");
    // A reply still on its way fills the table again later, but calls nobody.
    state().values = rt::Object();
    state().onComplete = nullptr;
    state().onError = nullptr;
}

void Config::resetForTests() {
    reset();
    state().isReady = false;
}

}  // namespace velto
