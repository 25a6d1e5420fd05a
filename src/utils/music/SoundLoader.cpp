/*
 * Fetches a sound over HTTP, decodes it, registers it with the sound manager and tells the outcome
 * through signals. Each load records a ticket under its name, and both reply handlers must redeem
 * theirs before doing anything else, so only the newest load of a name reports. A good reply fires
 * started and then completed; a bad one fires failed alone.
 */
#include "utils/music/SoundLoader.h"

#include <string_view>

#include "platform/sound/Mp3Decoder.h"
#include "platform/sound/SoundManager.h"
#include "remoting/CallManager.h"
#include "utils/Log.h"

namespace velto {

namespace {

struct State {
    std::map<std::string, std::uint64_t> loading;  // name -> ticket of the load that counts
    // Keeps counting across reset(), so a reply to a load from before it cannot match a later
    // load's ticket.
    std::uint64_t nextTicket = 1;
    rt::Signal<const std::string&> started;
    rt::Signal<const std::string&> completed;
    rt::Signal<const std::string&, const std::string&> failed;
};

State& state() {
    static State s;
    return s;
}

// True when the reply is still the one awaited under that name; forgets it either way.
bool takeTicket(const std::string& name, std::uint64_t ticket) {
    auto it = state().loading.find(name);
    // A mismatch leaves the entry alone, because it belongs to a newer load. If "a" is loaded with
    // ticket 1 and again with 2, reply 1 finds 2 and is dropped, and reply 2 still finds its
    // entry.
    if (it == state().loading.end() || it->second != ticket) {
        return false;
    }
    state().loading.erase(it);
    return true;
}

}  // namespace

void SoundLoader::load(const std::string& url, const std::string& name, int bufferMs) {
    std::uint64_t ticket = state().nextTicket++;
    state().loading[name] = ticket;
    Log::info("[SoundLoader.load]", name, url, bufferMs);
    CallManager::httpGet(
        url, {},
        [name, ticket](const rt::Value& reply) {
            // The entry is gone before any signal fires, so a listener sees isLoading() false and
            // can start the same name again.
            if (!takeTicket(name, ticket)) {
                return;
            }
            // Stands as the reason when the reply is not bytes; otherwise the decoder is given it
            // to fill in.
            std::string error = "not audio";
            std::shared_ptr<rt::SoundData> sound;
            if (reply.isBytes()) {
                const rt::ByteArray& bytes = reply.asBytes();
                sound = rt::Mp3Decoder::decode(
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                    &error);
            }
            if (!sound) {
                Log::info("[SoundLoader]", "load failed", name, error);
                state().failed.dispatch(name, error);
                return;
            }
            state().started.dispatch(name);
            // Registered between the two signals: listeners of started run before this sound is in
            // the library, those of completed after.
            rt::SoundManager::shared().addSound(name, sound);
            state().completed.dispatch(name);
        },
        [name, ticket](const CallError& error) {
            if (!takeTicket(name, ticket)) {
                return;
            }
            // An error without a message is named by its code, as in "Error #404".
            std::string reason = error.msg.value_or("Error #" + std::to_string(error.code));
            Log::info("[SoundLoader]", "load failed", name, reason);
            state().failed.dispatch(name, reason);
        },
        rt::Value::object({{"format", "binary"}, {"header", false}, {"timeout", 60000}}));
}

bool SoundLoader::isLoading(const std::string& name) {
    return state().loading.count(name) > 0;
}

bool SoundLoader::rename(const std::string& from, const std::string& to) {
    auto& sounds = rt::SoundManager::shared();
    auto data = sounds.sound(from);
    // Returns before anything changes, so a missing source leaves the sound under the new name in
    // place.
    if (!data) {
        return false;
    }
    sounds.addSound(to, data);
    sounds.remove(from);
    return true;
}

rt::Signal<const std::string&>& SoundLoader::onLoadStarted() {
    return state().started;
}
rt::Signal<const std::string&>& SoundLoader::onLoadCompleted() {
    return state().completed;
}
rt::Signal<const std::string&, const std::string&>& SoundLoader::onLoadFailed() {
    return state().failed;
}

void SoundLoader::reset() {
    // Replies still under way will find no ticket and end without a signal.
    state().loading.clear();
    state().started.removeAll();
    state().completed.removeAll();
    state().failed.removeAll();
}

}  // namespace velto
