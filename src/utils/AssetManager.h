#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "utils/Asset.h"

namespace velto {

// Loads files by URL and keeps each one it has loaded, handing out clones on later requests.
class AssetManager {
  public:
    // A forced reload past every cache (true), or the configuration key holding the file's
    // version ("VERSION_TEXTS").
    struct Reload {
        Reload(bool force = false) : force(force) {}
        Reload(const char* key) : versionKey(key) {}
        Reload(std::string key) : versionKey(std::move(key)) {}
        bool force = false;
        std::optional<std::string> versionKey;
    };

    // A cached URL calls `onComplete` with a clone before returning. Every other request ends
    // in LOADING_COMPLETE or LOADING_ERROR. True only when a reload was forced with true.
    static bool load(const std::string& url, Asset::Callback onComplete = {},
                     Asset::Callback onProgress = {}, Asset::Callback onError = {},
                     Reload forceReload = false, bool queued = false, bool prefixRootPath = true,
                     std::optional<std::string> fileType = std::nullopt);
    // Forgets and unloads a cached file (by its full URL).
    static void unload(const std::string& url);
    static std::uint64_t bytesTotal();
    static bool isCached(const std::string& url);
    static bool DEBUG;

    // Tests: forgets the cache and the queue.
    static void reset();

  private:
    static void start(const std::shared_ptr<Asset>& asset);
    static void end(const std::shared_ptr<Asset>& asset);
    static void startNextQueued();
};

}  // namespace velto
