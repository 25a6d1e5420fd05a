#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Value.h"

namespace velto {

// The options of one HTTP call: a plain key/value object, an option counting as absent when it
// is missing or null.
class CallOptions {
  public:
    CallOptions() : values_(rt::Value::object()) {}
    // Anything but an object gives no options.
    CallOptions(const rt::Value& values);

    // A new object with the keys of each layer, later layers winning; no layer is changed.
    static CallOptions merge(const rt::Value& defaults, const rt::Value& own,
                             std::initializer_list<std::pair<std::string, rt::Value>> set = {});

    bool has(std::string_view key) const { return !values_[key].isNullish(); }
    const rt::Value& get(std::string_view key) const { return values_[key]; }
    void set(const std::string& key, rt::Value value) { values_.set(key, std::move(value)); }
    const rt::Value& values() const { return values_; }

    // "get", "post" or "head"; "post" when absent or unknown.
    std::string method() const;
    // "text" or "binary"; "text" unless "binary" is asked for.
    bool binary() const;
    std::optional<std::string> contentType() const;
    // `fallback` when absent.
    double timeout(double fallback) const;
    bool header() const { return flag("header", true); }
    bool debug() const { return flag("debug", true); }
    bool info() const { return flag("info", false); }
    bool parse() const { return flag("parse", true); }
    bool unique() const { return flag("unique", false); }
    bool important() const { return flag("important", false); }
    bool priority() const { return flag("priority", false); }
    std::optional<std::string> loaderId() const;
    // The extra callback arguments: a list spread, any other value as one.
    rt::Array parameters() const;

  private:
    bool flag(std::string_view key, bool fallback) const;

    rt::Value values_;
};

}  // namespace velto
