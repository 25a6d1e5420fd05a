/*
 * Reads the options of one call from a key/value object, where an absent option ends in a default
 * or an empty optional. Values are converted when they are read and not when they are stored, so a
 * value of an unexpected type shows up as the result of its conversion. The constructor and merge
 * both copy keys into a fresh object.
 */
#include "remoting/CallOptions.h"

#include <algorithm>
#include <cctype>

namespace velto {

namespace {

std::string lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

void copyKeys(rt::Value& into, const rt::Value& from) {
    if (!from.isObject()) {
        return;
    }
    for (const auto& [key, value] : from.asObject()) {
        into.set(key, value);
    }
}

}  // namespace

CallOptions::CallOptions(const rt::Value& values) : values_(rt::Value::object()) {
    copyKeys(values_, values);
}

CallOptions CallOptions::merge(const rt::Value& defaults, const rt::Value& own,
                               std::initializer_list<std::pair<std::string, rt::Value>> set) {
    CallOptions o;
    copyKeys(o.values_, defaults);
    // A null here also replaces a default: with timeout 5000 in the defaults and null in own,
    // timeout() returns its fallback and not 5000.
    copyKeys(o.values_, own);
    for (const auto& [key, value] : set) {
        o.values_.set(key, value);
    }
    return o;
}

std::string CallOptions::method() const {
    std::string m = has("method") ? lower(get("method").toString()) : "post";
    return m == "get" || m == "head" ? m : "post";
}

bool CallOptions::binary() const {
    return has("format") && lower(get("format").toString()) == "binary";
}

std::optional<std::string> CallOptions::contentType() const {
    if (!has("contentType")) {
        return std::nullopt;
    }
    return get("contentType").toString();
}

double CallOptions::timeout(double fallback) const {
    return has("timeout") ? get("timeout").toNumber() : fallback;
}

std::optional<std::string> CallOptions::loaderId() const {
    if (!has("loaderId")) {
        return std::nullopt;
    }
    return get("loaderId").toString();
}

rt::Array CallOptions::parameters() const {
    if (!has("parameters")) {
        return {};
    }
    const rt::Value& p = get("parameters");
    return p.isArray() ? p.asArray() : rt::Array{p};
}

bool CallOptions::flag(std::string_view key, bool fallback) const {
    return has(key) ? get(key).toBoolean() : fallback;
}

}  // namespace velto
