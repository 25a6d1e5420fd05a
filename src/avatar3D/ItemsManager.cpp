/*
 * Keeps the item catalogue and the loaded symbol libraries in one shared state, and makes item
 * icons from the two. Paths queued by addFile() are loaded by load(), where each finished file,
 * good or bad, starts the next through loadNext(). The catalogue comes separately, through
 * loadCatalog() or straight into setCatalog(), which marks it ready and signals the listeners. For
 * an icon, the item gives the group, the group a class name, and the shared symbols or a library
 * the clip. reset() empties it all and cuts off loads still under way.
 */
#include "avatar3D/ItemsManager.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "avatar3D/CatalogEntry.h"
#include "platform/core/StaticResets.h"
#include "utils/Asset.h"
#include "utils/AssetManager.h"
#include "utils/JSONUtil.h"
#include "utils/Log.h"
#include "utils/Tools.h"

namespace velto {

namespace {

struct State {
    std::map<std::string, ItemPtr, std::less<>> byId, byName;
    std::map<std::string, std::string, std::less<>> iconClasses;  // name as asked to class
    std::shared_ptr<std::vector<ItemsManager::Library>> libraries;
    std::vector<std::string> waiting;
    std::function<void()> onComplete;
    std::function<void(double)> onProgress;
    std::size_t total = 0, done = 0;
    bool ready = false;
    // Drops the callbacks of loads started before a reset.
    std::shared_ptr<int> generation = std::make_shared<int>(0);
};

State& state() {
    static State s;
    return s;
}

rt::Signal<>& readySignal() {
    static rt::Signal<> s;
    return s;
}

[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "ItemsManager", [] { ItemsManager::reset(); });

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

}  // namespace

void ItemsManager::addFile(const std::string& path) {
    // Only paths still waiting are compared, so one already taken by loadNext() can be queued
    // again. A path added during a load joins the same queue and is loaded too.
    auto& w = state().waiting;
    if (std::find(w.begin(), w.end(), path) == w.end()) {
        w.push_back(path);
    }
}

void ItemsManager::load(std::function<void()> onComplete, std::function<void(double)> onProgress) {
    auto& s = state();
    s.onComplete = std::move(onComplete);
    s.onProgress = std::move(onProgress);
    s.done = 0;
    s.total = s.waiting.size();
    loadNext();
}

void ItemsManager::loadNext() {
    auto& s = state();
    if (s.waiting.empty()) {
        // The callback is copied before the call, since it may itself call load() or reset(),
        // which replace the stored one.
        if (auto done = s.onComplete) {
            done();
        }
        return;
    }
    std::string file = s.waiting.front();
    // The path leaves the queue before its load starts, so a callback that runs at once does not
    // find it again.
    s.waiting.erase(s.waiting.begin());
    // Held weakly: reset() destroys the old counter, and from then on the callbacks of this load
    // see it expired and do nothing.
    std::weak_ptr<int> generation = s.generation;
    auto alive = [generation] { return !generation.expired(); };
    AssetManager::load(
        file,
        [alive](const LoadingEvent& e) {
            if (!alive()) {
                return;
            }
            auto asset = e.contentAs<Asset>();
            auto lib = std::make_shared<rt::SymbolLibrary>();
            std::string name = asset ? asset->shortFileName() : "";
            auto problems = asset ? lib->loadString(asset->data().toString(), name,
                                                    Asset::applicationFolder() + "/data")
                                  : std::vector<std::string>{"no file"};
            auto& st = state();
            // Problems alone do not reject a library: it is kept if it still yielded a symbol.
            if (!problems.empty() && lib->symbolNames().empty()) {
                Log::error("[ItemsManager::onLoadError]", name, problems.front());
            } else {
                Log::info("[ItemsManager::onLoadComplete] " + name);
                if (!st.libraries) {
                    st.libraries = std::make_shared<std::vector<Library>>();
                }
                st.libraries->push_back(lib);
            }
            ++st.done;
            loadNext();
        },
        [alive](const LoadingEvent& e) {
            auto& st = state();
            if (alive() && st.total > 0 && st.onProgress) {
                // With one of four files done and the current one at 0.5, this reports 1.5 / 4 =
                // 0.375.
                st.onProgress((double(st.done) + e.loadingProgress()) / double(st.total));
            }
        },
        [alive](const LoadingEvent& e) {
            if (!alive()) {
                return;
            }
            Log::error(e.toString());
            // A failed file counts as done, so it neither stops the queue nor holds back the
            // progress.
            ++state().done;
            loadNext();
        },
        "VERSION_ITEMS");
}

const std::shared_ptr<std::vector<ItemsManager::Library>>& ItemsManager::libraries() {
    return state().libraries;
}

void ItemsManager::loadCatalog() {
    // The desktop client has no host page: the catalogue is a file of its data folder.
    std::weak_ptr<int> generation = state().generation;
    AssetManager::load(std::string("./") + CATALOG_FILE, [generation](const LoadingEvent& e) {
        auto asset = e.contentAs<Asset>();
        // Without an asset, or with text that is not JSON, setCatalog() is not run and the ready
        // signal is not sent.
        if (generation.expired() || !asset) {
            return;
        }
        if (auto decoded = JSONUtil::decode(asset->data().toString())) {
            setCatalog(*decoded);
        } else {
            Log::error("[ItemsManager::setCatalog]", "not JSON", asset->fileName());
        }
    });
}

void ItemsManager::setCatalog(const rt::Value& entries) {
    Log::info("[ItemsManager::setCatalog]");
    auto& s = state();
    if (entries.isArray()) {
        for (const auto& v : entries.asArray()) {
            if (auto item = v.isString() ? CatalogEntry::parse(v.asString()) : nullptr) {
                // The maps are not cleared first: a second catalogue adds to the first, and a
                // later entry with the same id or name replaces the earlier one in that map.
                s.byId[item->itemId] = item;
                s.byName[item->name] = item;
            }
        }
    }
    // Set before the signal, so a listener that asks isReady() gets true. It is set even when
    // entries is not an array.
    s.ready = true;
    readySignal().dispatch();
}

bool ItemsManager::isReady() {
    return state().ready;
}

rt::Signal<>& ItemsManager::onReady() {
    return readySignal();
}

ItemPtr ItemsManager::getItemByName(std::string_view name) {
    if (name.empty()) {
        return nullptr;
    }
    auto& m = state().byName;
    auto it = m.find(upper(name));
    return it == m.end() ? nullptr : it->second;
}

ItemPtr ItemsManager::getItemById(std::string_view itemId) {
    auto& m = state().byId;
    auto it = m.find(itemId);
    return it == m.end() ? nullptr : it->second;
}

std::vector<ItemPtr> ItemsManager::getItems(std::string_view group) {
    std::vector<ItemPtr> out;
    // Items come in the text order of their ids, so I10 stands before I2.
    for (const auto& [id, item] : state().byId) {
        if (group.empty() || item->group == group) {
            out.push_back(item);
        }
    }
    return out;
}

std::shared_ptr<ItemView> ItemsManager::getItemView(const std::string& name) {
    auto& s = state();
    auto item = getItemByName(name);
    std::string className;
    if (auto it = s.iconClasses.find(name); it != s.iconClasses.end()) {
        className = it->second;
    } else if (item) {
        // For the group HATS the class is ITEMS_HATS. It is cached only when found, so a library
        // loaded later can still supply it.
        std::string wanted = "ITEMS_" + item->group;
        if (Tools::hasDefinitionByName(wanted)) {
            className = wanted;
        } else if (s.libraries) {
            for (const auto& lib : *s.libraries) {
                if (lib->has(wanted)) {
                    className = wanted;
                    break;
                }
            }
        }
        if (!className.empty()) {
            s.iconClasses[name] = className;
        }
    }
    if (className.empty()) {
        return nullptr;
    }
    std::shared_ptr<rt::MovieClip> clip;
    // The cache holds just the class name, so its source is looked up at each call: shared symbols
    // first, then the libraries in load order.
    if (Tools::hasDefinitionByName(className)) {
        clip = rt::SymbolLibrary::shared().createClip(className);
    } else if (s.libraries) {
        for (const auto& lib : *s.libraries) {
            if (lib->has(className)) {
                clip = lib->createClip(className);
                break;
            }
        }
    }
    return clip ? ItemView::create(clip, item) : nullptr;
}

void ItemsManager::ckeckItems() {
    for (const auto& item : getItems()) {
        if (!getItemView(item->name)) {
            Log::info("[ItemsManager::ckeckItems] NO VIEW : ", item->name);
        }
    }
}

void ItemsManager::reset() {
    auto& s = state();
    s = State{};
    // The signal lives outside State, so its listeners have to be removed separately.
    readySignal().removeAll();
}

}  // namespace velto
