#pragma once

#include <filesystem>

namespace devserver {

// The folder where one development server keeps its database, held by that server alone (an
// advisory lock the system drops when the process ends, however it ends).
class StateFolder {
  public:
    // Creates the folder when missing and takes it; `fresh` first deletes the database kept
    // there. Throws std::runtime_error when the folder cannot be made or another server holds
    // it.
    StateFolder(std::filesystem::path dir, bool fresh);
    ~StateFolder();
    StateFolder(const StateFolder&) = delete;
    StateFolder& operator=(const StateFolder&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path databaseFile() const { return dir_ / DATABASE_FILE; }

    static constexpr const char* DATABASE_FILE = "devserver.sqlite3";
    // `$XDG_STATE_HOME/velto-devserver`, else `~/.local/state/velto-devserver`; empty when
    // neither is known.
    static std::filesystem::path defaultDir();

  private:
    std::filesystem::path dir_;
    int lockFd_ = -1;
};

}  // namespace devserver
