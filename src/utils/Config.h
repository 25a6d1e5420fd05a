#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace velto {

// The application's one configuration table: text keys to values, filled from the server's
// getConfig reply and amended later. Missing keys read as null, false or 0.
class Config {
  public:
    // The value as text; nullopt when the key is empty or holds nothing.
    static std::optional<std::string> getStr(std::string_view key);
    // True for "TRUE", "1", "Y" and "ON" in any case, false for anything else or nothing.
    static bool getBoolean(std::string_view key);
    // 0 when missing or not a number.
    static double getNum(std::string_view key);
    // Cut toward zero and wrapped at 32 bits; 0 when missing or not a number.
    static std::int32_t getInt(std::string_view key);
    // True for any value but null and undefined (a stored false, 0 or "" exists).
    static bool exists(std::string_view key);
    // The raw value, undefined when missing.
    static const rt::Value& getValue(std::string_view key);

    // Ignored for the empty key.
    static void setValue(const std::string& key, rt::Value value);
    // Copies every key of an object and marks the table ready; anything else does nothing.
    static void setValues(const rt::Value& object);
    // Removes the key only when its value is truthy.
    static void deleteValue(std::string_view key);

    static bool DEBUG();
    static void setDEBUG(bool on);
    // Prefix of relative file addresses; "" when absent.
    static std::string ROOT_PATH();
    static void setROOT_PATH(std::string path);
    static std::string MODE();
    static std::string LANG();

    static rt::Object& values();
    // True from the first filled reply on; reset does not change it.
    static bool isReady();

    // Posts url + "getConfig" with vars and pours the JSON object of the reply into the table.
    // The callbacks are those of the latest call, read when the reply arrives.
    static void loadFromUrl(const std::string& url, const rt::Value& vars,
                            std::function<void()> onComplete = {},
                            std::function<void(const std::string&)> onError = {});

    // Empties the table and drops the callbacks of the load under way.
    static void reset();
    // Back to the state of a fresh run: `reset`, and not ready.
    static void resetForTests();

  private:
    static void onReply(const rt::Value& reply);
    static void onFailure(int code, const std::string& msg);
};

}  // namespace velto
