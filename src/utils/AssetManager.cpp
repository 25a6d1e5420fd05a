/*
 * Loads files through Asset, caches each success by its full name and starts queued requests in
 * turn. load() answers from the cache with a clone, or creates an asset that start() runs at once
 * or that waits in the queue. start() listens for the outcome: on success the listener stores the
 * asset in the cache, and after success or failure end() drops the bookkeeping and calls
 * startNextQueued(). All of them work on one State object, without locking.
 */
#include "utils/AssetManager.h"

#include <algorithm>

#include "platform/core/StaticResets.h"
#include "utils/Config.h"
#include "utils/Log.h"

namespace velto {

namespace {
// The constant exists for its initialiser, which registers reset(); nothing reads its value.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "AssetManager", [] { AssetManager::reset(); });
}  // namespace

bool AssetManager::DEBUG = false;

namespace {

struct Listening {
    std::shared_ptr<Asset> asset;
    rt::Connection connection;
};

struct State {
    std::map<std::string, std::shared_ptr<Asset>> cache;
    std::deque<std::shared_ptr<Asset>> queue;
    // May hold a name twice: a URL requested again before it is cached is loaded again, and each
    // end() removes one occurrence.
    std::vector<std::string> loading;
    std::vector<Listening> listening;
    bool busy = false;
    std::uint64_t bytesTotal = 0;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool AssetManager::load(const std::string& url, Asset::Callback onComplete,
                        Asset::Callback onProgress, Asset::Callback onError, Reload forceReload,
                        bool queued, bool prefixRootPath, std::optional<std::string> fileType) {
    auto& st = state();
    std::string full = url;
    // rfind() at position 0 is a prefix test: "img/a.png" gets the root path, a URL starting with
    // "http" stays as given. unload() and isCached() add no root, so they need the resulting name.
    if (prefixRootPath && url.rfind("http", 0) != 0) {
        full = Config::ROOT_PATH() + url;
    }
    auto cached = st.cache.find(full);
    if (cached != st.cache.end()) {
        auto copy = cached->second->clone();
        if (onComplete) {
            LoadingEvent e = copy->makeEvent(LoadingEvent::LOADING_COMPLETE);
            onComplete(e);
        }
        return false;
    }
    Asset::Callbacks complete, progress, error;
    if (onComplete) {
        complete.push_back(std::move(onComplete));
    }
    if (onProgress) {
        progress.push_back(std::move(onProgress));
    }
    if (onError) {
        error.push_back(std::move(onError));
    }
    auto asset = Asset::create(full, std::move(complete), std::move(progress), std::move(error),
                               std::move(fileType));
    asset->forceReload = forceReload.force;
    asset->versionId = forceReload.versionKey;
    if (queued) {
        if (DEBUG) {
            Log::info("AssetManager - Queue : \t\t" + full);
        }
        st.queue.push_back(asset);
        if (!st.busy) {
            startNextQueued();
        }
    } else {
        start(asset);
    }
    return forceReload.force;
}

void AssetManager::start(const std::shared_ptr<Asset>& asset) {
    auto& st = state();
    std::weak_ptr<Asset> weak = asset;
    // The asset's own event keeps this listener, so a strong pointer in it would make the asset
    // own itself.
    auto connection = asset->loadingEvent().add([weak](const LoadingEvent& e) {
        auto a = weak.lock();
        if (!a) {
            return;
        }
        auto& s = state();
        if (e.type() == LoadingEvent::LOADING_COMPLETE) {
            s.bytesTotal += a->bytesTotal();
            // Cached before end() lets go of the manager's hold and starts the next file.
            s.cache[a->fileName()] = a;
            end(a);
            if (DEBUG) {
                Log::info("AssetManager - Complete : \t" + a->fileName() + " (" +
                          std::to_string(s.loading.size()) + ")");
            }
        } else if (e.type() == LoadingEvent::LOADING_ERROR) {
            end(a);
        }
    });
    // The manager holds the asset while it loads, so that nobody has to.
    st.listening.push_back({asset, connection});
    st.busy = true;
    st.loading.push_back(asset->fileName());
    if (DEBUG) {
        Log::info("AssetManager - Start : \t\t" + asset->fileName());
    }
    asset->loadContent();
}

void AssetManager::end(const std::shared_ptr<Asset>& asset) {
    auto& st = state();
    for (auto it = st.listening.begin(); it != st.listening.end(); ++it) {
        // Compared by pointer, because two loads may share a name. The caller must hold its own
        // pointer, as the erase drops the manager's.
        if (it->asset == asset) {
            it->connection.disconnect();
            st.listening.erase(it);
            break;
        }
    }
    st.busy = false;
    auto pos = std::find(st.loading.begin(), st.loading.end(), asset->fileName());
    if (pos != st.loading.end()) {
        st.loading.erase(pos);
    }
    startNextQueued();
}

void AssetManager::startNextQueued() {
    auto& st = state();
    if (st.busy || st.queue.empty()) {
        return;
    }
    // Copied out first, since pop_front() destroys the queue's own pointer.
    auto next = st.queue.front();
    st.queue.pop_front();
    start(next);
}

void AssetManager::unload(const std::string& url) {
    auto& st = state();
    auto it = st.cache.find(url);
    if (it == st.cache.end()) {
        return;
    }
    auto asset = it->second;
    Log::info("[AssetManager::unload]", asset->shortFileName());
    // Taken out of the cache before its pixels are cleared, so load() cannot clone a blanked
    // picture. Clones handed out earlier do lose theirs.
    st.cache.erase(it);
    asset->unloadContent();
}

std::uint64_t AssetManager::bytesTotal() {
    return state().bytesTotal;
}

bool AssetManager::isCached(const std::string& url) {
    return state().cache.count(url) != 0;
}

void AssetManager::reset() {
    auto& st = state();
    // Disconnected first, so an asset that somebody else still holds cannot write its result into
    // the new state.
    for (auto& l : st.listening) {
        l.connection.disconnect();
    }
    st = State{};
    DEBUG = false;
}

}  // namespace velto
