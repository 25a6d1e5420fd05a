#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace velto {

// The device-side state that survives between runs: global options of the installation and,
// under "users", the options of each user who logged in here ("u" + user id).
// Global changes reach the disk at once; per-user changes with the next global write or flush.
class LocalStorage {
  public:
    // The folder of the user's data folder that holds the store file.
    static constexpr const char* FOLDER = "velto";

    // Opens the store once; later calls do nothing.
    static void setup(const std::string& name);
    static bool isReady();

    // The stored value, or the default when it is null or absent or no store is open.
    static rt::Value getGlobalOption(std::string_view key, rt::Value defaultValue = {});
    static void setGlobalOption(const std::string& key, rt::Value value);
    static void deleteGlobalOption(std::string_view key);

    // The current user's value, or the default when absent, without a store or a user.
    static rt::Value getUserOption(std::string_view key, rt::Value defaultValue = {});
    static void setUserOption(const std::string& key, rt::Value value);
    static void deleteUserOption(std::string_view key);

    // Global option "userId"; 0 when nobody is logged in.
    static double currentUserId();
    static void setCurrentUserId(double id);

    // Clears every global and per-user option and writes the store.
    static void reset();
    // Start-up: a server target other than the one of the previous start wipes the store;
    // then the target is kept under "lastTarget". True when the store was wiped.
    static bool applyTarget(const std::string& target);
    // Writes pending per-user changes (the end of the run, the move to the background).
    static void flush();

    // The whole store as JSON text for a report, without the session key; nullopt without a
    // store.
    static std::optional<std::string> dump();

    // Tests: closes the store without writing, back to the state before setup.
    static void close();

    static constexpr const char* SECRET_KEY = "authKey";

  private:
    // A handle on the current user's entry, created when missing; undefined without one.
    static rt::Value userEntry();
    static void write();
};

}  // namespace velto
