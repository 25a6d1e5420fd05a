/*
 * Keeps one PersistentStore behind static methods. Until setup has opened it, reads give the
 * default and changes are dropped. Global options sit at the top level of its data; per-user
 * options go through userEntry, which looks up the entry for the id stored under "userId". Values
 * are shared handles, so changing that entry changes the store in memory, and a later write
 * carries it to disk.
 */
#include "utils/LocalStorage.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/core/StaticResets.h"
#include "platform/store/PersistentStore.h"
#include "utils/Log.h"

namespace velto {

namespace {
// Closed, not wiped: a next run finds what this one wrote.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "LocalStorage", [] { LocalStorage::close(); });
}  // namespace

namespace {

// A null pointer means that no store is open; the other methods test for it.
std::unique_ptr<rt::PersistentStore>& store() {
    static std::unique_ptr<rt::PersistentStore> s;
    return s;
}

// Null and undefined both give way to the default, while a stored 0 or false is kept. An undefined
// default becomes null, so callers never receive undefined.
rt::Value orDefault(const rt::Value& v, rt::Value defaultValue) {
    if (!v.isNullish()) {
        return v;
    }
    return defaultValue.isUndefined() ? rt::Value::null() : std::move(defaultValue);
}

void dropSecrets(rt::Value& v, int depth) {
    if (!v.isObject() || depth > 64) {
        return;
    }
    v.asObject().erase(LocalStorage::SECRET_KEY);
    for (const auto& [k, child] : v.asObject()) {
        // The copy shares the child's object, so the erase in the nested call reaches the tree
        // being walked.
        rt::Value c = child;
        dropSecrets(c, depth + 1);
    }
}

}  // namespace

void LocalStorage::setup(const std::string& name) {
    if (store()) {
        return;
    }
    store() = std::make_unique<rt::PersistentStore>(FOLDER, name);
    if (!store()->data().has("users")) {
        store()->data().set("users", rt::Value::object());
        write();
    }
}

bool LocalStorage::isReady() {
    return store() != nullptr;
}

rt::Value LocalStorage::getGlobalOption(std::string_view key, rt::Value defaultValue) {
    if (!store()) {
        return orDefault(rt::Value(), std::move(defaultValue));
    }
    return orDefault(store()->data()[key], std::move(defaultValue));
}

void LocalStorage::setGlobalOption(const std::string& key, rt::Value value) {
    if (!store()) {
        return;
    }
    store()->data().set(key, std::move(value));
    write();
}

void LocalStorage::deleteGlobalOption(std::string_view key) {
    if (!store()) {
        return;
    }
    store()->data().asObject().erase(key);
    write();
}

rt::Value LocalStorage::userEntry() {
    if (!store()) {
        return {};
    }
    double id = currentUserId();
    // A user id is a 32-bit integer: any other stored number names no user, so that no
    // entry "u1.5" or "u1e+21" is made and two ids never share one.
    if (id == 0 || id != std::trunc(id) || id < INT32_MIN || id > INT32_MAX) {
        return {};
    }
    rt::Value& data = store()->data();
    // reset also removes "users", and setup does nothing while the store is open, so the object is
    // made again here.
    if (!data["users"].isObject()) {
        data.set("users", rt::Value::object());
    }
    // Values share their objects, so this copy is a handle on the stored entry.
    rt::Value users = data["users"];
    // The range check above keeps this cast defined; id 42 gives "u42".
    std::string key = "u" + std::to_string(static_cast<std::int32_t>(id));
    // Even a read creates the empty entry, in memory until the next write.
    if (!users[key].isObject()) {
        users.set(key, rt::Value::object());
    }
    return users[key];
}

rt::Value LocalStorage::getUserOption(std::string_view key, rt::Value defaultValue) {
    rt::Value entry = userEntry();
    return orDefault(entry[key], std::move(defaultValue));
}

void LocalStorage::setUserOption(const std::string& key, rt::Value value) {
    rt::Value entry = userEntry();
    if (entry.isObject()) {
        entry.set(key, std::move(value));
    }
}

void LocalStorage::deleteUserOption(std::string_view key) {
    rt::Value entry = userEntry();
    if (entry.isObject()) {
        entry.asObject().erase(key);
    }
}

double LocalStorage::currentUserId() {
    double id = getGlobalOption("userId", 0).toNumber();
    // NaN and infinity count as 0, which userEntry treats as no user.
    return std::isfinite(id) ? id : 0;
}

void LocalStorage::setCurrentUserId(double id) {
    setGlobalOption("userId", id);
}

void LocalStorage::reset() {
    if (!store()) {
        return;
    }
    store()->clear();
    write();
}

bool LocalStorage::applyTarget(const std::string& target) {
    rt::Value last = getGlobalOption("lastTarget");
    // A first start has no stored target and wipes nothing. With "a" stored, target "a" keeps the
    // data and "b" wipes it.
    bool wipe = !last.isNullish() && last.toString() != target;
    if (wipe) {
        Log::info("[LocalStorage::applyTarget] server target changed, store wiped", last, target);
        reset();
    }
    // Set after the wipe, which would otherwise erase the new target too.
    setGlobalOption("lastTarget", target);
    return wipe;
}

void LocalStorage::flush() {
    if (store()) {
        write();
    }
}

std::optional<std::string> LocalStorage::dump() {
    if (!store()) {
        return std::nullopt;
    }
    // A deep copy is needed: erasing the key through a shared handle would remove it from the live
    // store.
    rt::Value copy = store()->data().clone();
    // The session key never leaves the device in a report.
    dropSecrets(copy, 0);
    return copy.toJson();
}

void LocalStorage::close() {
    // With the pointer empty, setup can open a store again.
    store().reset();
}

// Needs an open store, which callers check first. A failed flush is only logged, and the values
// stay readable in memory.
void LocalStorage::write() {
    if (!store()->flush()) {
        Log::error("[LocalStorage::write] the store could not be written; values kept in memory");
    }
}

}  // namespace velto
