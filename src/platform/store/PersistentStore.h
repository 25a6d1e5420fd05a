#pragma once

#include <cstddef>
#include <string>

#include "platform/core/Value.h"

namespace rt {

// A named key/value object that survives between runs: one JSON file per name in a folder of
// the user's data folder. Every flush replaces the file atomically, so a crash leaves either
// the previous write or the new one, never a mix.
class PersistentStore {
  public:
    // Reads the store `name` of `subfolder`. A file that cannot be read as a JSON object is
    // renamed aside and the store starts empty; the trouble is reported, never thrown.
    PersistentStore(const std::string& subfolder, const std::string& name);

    // The stored object; callers change it in place and flush.
    Value& data() { return data_; }
    // Writes the whole object; false when the disk refused (the values stay in memory).
    bool flush();
    // Empties the object (not written until the next flush).
    void clear();

    const std::string& path() const { return path_; }
    // Where a damaged file was moved when the store was read; "" when none was.
    const std::string& setAsidePath() const { return setAside_; }

    // The user's data folder: $XDG_DATA_HOME, else $HOME/.local/share, unless set here.
    static std::string dataFolder();
    // Overrides the data folder ("" goes back to the environment); tests use a temp folder.
    static void setDataFolder(std::string folder);

    // Files larger than this are not read: they are set aside like damaged ones.
    static constexpr std::size_t MAX_FILE_SIZE = std::size_t{64} << 20;

  private:
    void load();
    void setAside(const std::string& why);

    std::string folder_;
    std::string path_;
    std::string setAside_;
    Value data_;
};

}  // namespace rt
