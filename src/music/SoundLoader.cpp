/*
 * Keeps a table of loads by name and moves each from its first bytes to a finished or failed
 * sound. Bytes come in either through the transport's callbacks, which feed the load's own
 * decoder, or in one piece through the shared decoding queue. Neither path dispatches a signal:
 * poll compares each load's sound and byte counts with what was already reported and sends the
 * reports from there. Poll also lets go of the frame listener once no loads remain, so whatever
 * adds a load must call watchFrames again.
 */
#include "music/SoundLoader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/StaticResets.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/Url.h"
#include "platform/sound/DecodingQueue.h"
#include "platform/sound/SoundManager.h"
#include "platform/sound/StreamDecoder.h"
#include "remoting/CallManager.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "SoundLoader", [] { SoundLoader::reset(); });
}  // namespace

namespace {

// Held by the table, for a while by poll's snapshot, and weakly by the request's callbacks. A load
// by address owns a decoder; one from memory has none because the queue decodes it, so `decoder`
// must be tested before use.
struct Load {
    std::string url;
    std::unique_ptr<rt::StreamDecoder> decoder;
    // The sound decoding: the decoder's, or one of the queue's.
    std::shared_ptr<rt::SoundData> sound;
    // 0 means there is no request to cancel.
    rt::HttpTransport::Handle request = 0;
    std::size_t received = 0;
    std::size_t total = 0;
    // The value of `received` at the last progress report; poll reports again only when the two
    // differ.
    std::size_t reported = 0;
    bool downloaded = false;
    bool started = false;
};

struct State {
    std::map<std::string, std::shared_ptr<Load>> loads;
    rt::ScopedConnection frame;
    rt::Signal<const std::string&> started;
    rt::Signal<const std::string&, std::size_t, std::size_t> progress;
    rt::Signal<const std::string&> completed;
    rt::Signal<const std::string&, const std::string&> failed;
    // Last, so that it goes first: its thread writes only to the sounds it holds.
    rt::DecodingQueue queue;
};

State& state() {
    static State s;
    return s;
}

// Judges by the extension alone, with the query and fragment cut off first: "a/b.M4A?v=1.2" gives
// the path "a/b.M4A", then "m4a", hence M4A. Without a dot or with any other extension the answer
// is MP3.
rt::StreamDecoder::Format formatOf(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "m4a" || ext == "mp4" ? rt::StreamDecoder::Format::M4A
                                        : rt::StreamDecoder::Format::MP3;
}

// The base address and the path are joined as they are, so any slash between them must already be
// in one of the two.
std::string absolute(const std::string& url) {
    if (rt::Url::isHttp(url) || !CallManager::baseUrl()) {
        return url;
    }
    return *CallManager::baseUrl() + url;
}

// Ends the work but leaves `sound` in place. Callbacks take a null decoder as the sign of a
// dropped load, which matters while poll's snapshot still keeps the load alive.
void drop(Load& load) {
    if (load.request != 0) {
        rt::HttpTransport::current().cancel(load.request);
        load.request = 0;
    }
    load.decoder.reset();
}

// Again on every load: a reset of the frame loop drops its listeners.
void watchFrames() {
    state().frame = Updater::addListener([] { SoundLoader::poll(); });
}

}  // namespace

void SoundLoader::load(const std::string& url, const std::string& name, int bufferMs) {
    // Must come before the new entry is stored: overwriting the table entry alone would leave the
    // old request uncancelled.
    cancel(name);
    auto load = std::make_shared<Load>();
    load->url = absolute(url);
    load->decoder = std::make_unique<rt::StreamDecoder>(formatOf(url));
    load->sound = load->decoder->sound();
    state().loads[name] = load;
    Log::info("[SoundLoader.load]", name, load->url, bufferMs);
    // The callbacks hold the load weakly, so a request still under way does not keep a cancelled
    // load alive, and a late callback finds nothing to write to.
    std::weak_ptr<Load> weak = load;
    rt::HttpRequest request;
    request.url = load->url;
    request.connectTimeoutMs = 10000;
    request.onData = [weak](std::string_view piece, const rt::HttpProgress& progress) {
        if (auto l = weak.lock(); l && l->decoder) {
            l->decoder->feed(piece);
            l->received = progress.received;
            l->total = progress.total.value_or(0);
        }
    };
    load->request = rt::HttpTransport::current().send(
        std::move(request), [weak](const rt::HttpResponse& response) {
            auto l = weak.lock();
            if (!l || !l->decoder) {
                return;
            }
            // The request is over, so a later drop must not cancel it by its old handle.
            l->request = 0;
            l->downloaded = true;
            // Failures go to the decoder, not to the listeners: poll later finds the error on the
            // sound and dispatches it like a decoding error. A 404 arrives as "HTTP status 404".
            if (!response.ok()) {
                l->decoder->fail(response.error);
            } else if (response.status < 200 || response.status >= 300) {
                l->decoder->fail("HTTP status " + std::to_string(response.status));
            } else {
                // A transport that does not stream hands over the whole body here.
                if (!response.body.empty()) {
                    l->decoder->feed(response.body);
                    l->received += response.body.size();
                }
                l->decoder->end();
            }
        });
    watchFrames();
}

void SoundLoader::loadBytes(const std::string& name, std::string bytes, bool m4a) {
    cancel(name);
    auto load = std::make_shared<Load>();
    // Both counts are full from the beginning, so the first poll sends one progress report with
    // received equal to total, unless the file is empty.
    load->received = bytes.size();
    load->total = bytes.size();
    load->downloaded = true;
    load->sound = state().queue.add(
        std::move(bytes), m4a ? rt::StreamDecoder::Format::M4A : rt::StreamDecoder::Format::MP3);
    rt::SoundManager::shared().addSound(name, load->sound);
    state().loads[name] = load;
    watchFrames();
}

void SoundLoader::poll() {
    auto& s = state();
    // A copy, because receivers may call load, cancel or rename, which change the table during the
    // walk. Loads they add wait for the next poll.
    std::vector<std::pair<std::string, std::shared_ptr<Load>>> loads(s.loads.begin(),
                                                                     s.loads.end());
    for (auto& [name, load] : loads) {
        // A receiver may have dropped or replaced this load in the meantime.
        auto current = [&, n = name, l = load] {
            // Compares the load as well as the name, since a receiver may have started another
            // load under the same name.
            auto it = state().loads.find(n);
            return it != state().loads.end() && it->second == l;
        };
        if (!current() || !load->sound) {
            continue;
        }
        const auto sound = load->sound;
        // Read before frames(): decoding goes on meanwhile, and if it finished between the two
        // checks in the other order, completion could be reported without a start.
        bool complete = sound->complete();
        if (!load->started && sound->frames() > 0) {
            load->started = true;
            rt::SoundManager::shared().addSound(name, sound);
            s.started.dispatch(name);
            if (!current()) {
                continue;
            }
        }
        // Pieces that arrived between two frames merge into one report carrying the latest count.
        if (load->received != load->reported) {
            load->reported = load->received;
            s.progress.dispatch(name, load->received, load->total);
            if (!current()) {
                continue;
            }
        }
        if (!complete) {
            continue;
        }
        std::string error = sound->error();
        // Erased before the final signal, so that a receiver sees isLoading as false and can start
        // a new load under this name without it being erased afterwards.
        s.loads.erase(name);
        // loadBytes registers its sound before anything is decoded; if decoding fails without a
        // single frame, that entry is taken out again.
        if (!error.empty() && !load->started) {
            rt::SoundManager::shared().remove(name);
        }
        if (error.empty()) {
            Log::info("[SoundLoader]", "loaded", name, load->received, "bytes");
            s.completed.dispatch(name);
        } else {
            Log::info("[SoundLoader]", "load failed", name, error);
            s.failed.dispatch(name, error);
        }
    }
    if (state().loads.empty()) {
        state().frame = rt::ScopedConnection();
    }
}

// Stays true after the last byte is decoded, until poll has taken the load off the table.
bool SoundLoader::isLoading(const std::string& name) {
    return state().loads.count(name) > 0;
}

// Asks the sound library, not the table, so audio of a load by address counts only after poll has
// registered it.
bool SoundLoader::hasAudio(const std::string& name) {
    auto data = rt::SoundManager::shared().sound(name);
    return data && data->frames() > 0;
}

bool SoundLoader::rename(const std::string& from, const std::string& to) {
    auto& sounds = rt::SoundManager::shared();
    auto& loads = state().loads;
    if (auto it = loads.find(from); it != loads.end()) {
        cancel(to);
        auto load = it->second;
        loads.erase(it);
        loads[to] = load;
        // A load that has not started needs no move here: poll registers its sound under the new
        // name once frames appear.
        if (load->started) {
            sounds.addSound(to, load->sound);
            sounds.remove(from);
        }
        return true;
    }
    auto data = sounds.sound(from);
    if (!data) {
        return false;
    }
    // Otherwise a load still running under the new name would later register its own sound over
    // the one moved here.
    cancel(to);
    sounds.addSound(to, data);
    sounds.remove(from);
    return true;
}

void SoundLoader::cancel(const std::string& name) {
    auto& loads = state().loads;
    if (auto it = loads.find(name); it != loads.end()) {
        drop(*it->second);
        loads.erase(it);
    }
}

rt::Signal<const std::string&>& SoundLoader::onLoadStarted() {
    return state().started;
}
rt::Signal<const std::string&, std::size_t, std::size_t>& SoundLoader::onLoadProgress() {
    return state().progress;
}
rt::Signal<const std::string&>& SoundLoader::onLoadCompleted() {
    return state().completed;
}
rt::Signal<const std::string&, const std::string&>& SoundLoader::onLoadFailed() {
    return state().failed;
}

// Loads from memory are covered by the queue, loads by address by their own decoders. It
// dispatches nothing: a poll must follow for the reports to come.
void SoundLoader::settle() {
    state().queue.waitIdle();
    for (auto& [name, load] : state().loads) {
        if (load->decoder) {
            load->decoder->waitIdle();
        }
    }
}

// Requests are cancelled before the table lets the loads go. Sounds already registered stay in the
// library.
void SoundLoader::reset() {
    for (auto& [name, load] : state().loads) {
        drop(*load);
    }
    state().loads.clear();
    state().frame = rt::ScopedConnection();
    state().started.removeAll();
    state().progress.removeAll();
    state().completed.removeAll();
    state().failed.removeAll();
}

}  // namespace velto
