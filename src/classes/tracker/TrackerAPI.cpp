/*
 * Turns page views and events into calls to the device's back end and into records posted in
 * batches to the service. Calls made before initialisation wait in a queue, which init replays
 * with their original times. Each tracked call then goes to the back end, becomes a record and is
 * announced to listeners. The batch is posted when full or when a timer fires, whichever comes
 * first.
 */
#include "classes/tracker/TrackerAPI.h"

#include <deque>
#include <random>

#include "classes/tracker/ITrackerBackEnd.h"
#include "platform/core/Clock.h"
#include "platform/core/StaticResets.h"
#include "remoting/CallManager.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "TrackerAPI", [] { TrackerAPI::reset(); });
}  // namespace

namespace {

// A call waiting for initialisation. The page flag selects the method that replays it, and label
// and value matter only for events.
struct Queued {
    bool page = false;
    std::string category;
    std::string nameOrAction;
    rt::Value label;
    double value = 0;
    double time = 0;
};

struct State {
    bool on = false;
    bool initialized = false;
    std::deque<Queued> queue;
    std::vector<rt::Value> batch;
    // Zero means no flush is scheduled; record relies on this to start a single timer per batch.
    std::uint32_t flushId = 0;
    rt::Value customParams = rt::Value::object();
    rt::Signal<const rt::Array&> onEventTracked;
};

State& state() {
    static State s;
    return s;
}

double now() {
    return rt::Clock::current().now();
}

void enqueue(Queued q) {
    auto& st = state();
    st.queue.push_back(std::move(q));
    // Builds without a back end never replay: keep only the latest calls.
    while (st.queue.size() > TrackerAPI::MAX_QUEUED) {
        // With 500 calls waiting, the next one pushes out the first, leaving 500.
        st.queue.pop_front();
    }
}

rt::Value freshRecord() {
    rt::Value r = rt::Value::object();
    // Copied by value at this moment, so a later change to the custom parameters does not alter
    // records already made.
    for (const auto& [k, v] : state().customParams.asObject()) {
        r.set(k, v);
    }
    return r;
}

}  // namespace

void TrackerAPI::setup() {
    // Set before init, which does nothing while the facade is off. Without a tracker id the facade
    // stays on but uninitialised, and calls keep queuing.
    state().on = true;
    init();
}

void TrackerAPI::init() {
    auto& st = state();
    auto trackerId = Config::getStr("TRACKER_ID");
    // An empty id names no account: analytics stay off as without one.
    if (!st.on || st.initialized || !trackerId || trackerId->empty()) {
        return;
    }
    // A refid already present is kept.
    if (!st.customParams.has("refid")) {
        static std::mt19937 engine{std::random_device{}()};
        int r = std::uniform_int_distribution<int>(0, 999998)(engine);
        // Joins the floored clock and a random number: a clock at 5000.7 and a draw of 42 give
        // "5000-42".
        st.customParams.set("refid",
                            rt::Value::numberToString(std::floor(now())) + "-" + std::to_string(r));
        double user = LocalStorage::currentUserId();
        // Zero stands for no known user, so the field is left out.
        if (user != 0) {
            st.customParams.set("userId", user);
        }
        CallManager::addDedicatedLoader("tracker");
    }
    TrackerBackEnd::get().init();
    Log::info("[TrackerAPI::init]", *trackerId, st.customParams["refid"]);
    // Must be set before the replay, or each replayed call would be put back in the queue.
    st.initialized = true;
    std::deque<Queued> queued;
    // The queue is emptied into a local one first, so the loop walks a container that calls made
    // by listeners cannot change.
    queued.swap(st.queue);
    for (const auto& q : queued) {
        if (q.page) {
            trackPageview(q.category, q.nameOrAction, q.time);
        } else {
            trackEvent(q.category, q.nameOrAction, q.label, q.value, q.time);
        }
    }
}

void TrackerAPI::trackPageview(const std::string& category, const std::string& page, double time) {
    Log::info("[TrackerAPI::trackPageview]", category, page);
    // Zero, the default, means now. The time is fixed before queuing, so a replayed call keeps the
    // moment it was made.
    if (time <= 0) {
        time = now();
    }
    auto& st = state();
    // A back end that is not initialised gets nothing: the call waits like one made before
    // set-up.
    if (!st.on || !st.initialized) {
        enqueue({true, category, page, rt::Value::null(), 0, time});
        return;
    }
    TrackerBackEnd::get().trackPageview(category, page, time);
    rt::Value r = freshRecord();
    r.set("type", category);
    r.set("name", page);
    r.set("time", time);
    record(r);
    st.onEventTracked.dispatch(rt::Array{page, category});
}

void TrackerAPI::trackEvent(const std::string& category, const std::string& action,
                            const rt::Value& label, double value, double time) {
    Log::info("[TrackerAPI::trackEvent]", category, action, label, value);
    if (time <= 0) {
        time = now();
    }
    auto& st = state();
    if (!st.on || !st.initialized) {
        enqueue({false, category, action, label, value, time});
        return;
    }
    TrackerBackEnd::get().trackEvent(category, action, label, value, time);
    rt::Value r = freshRecord();
    r.set("type", category);
    r.set("action", action);
    r.set("label", label);
    r.set("value", value);
    r.set("time", time);
    record(r);
    st.onEventTracked.dispatch(rt::Array{action, category, label, value});
}

// The fifth record is posted at once. An earlier one starts the 3000 ms timer if none is running,
// and later ones do not push it back.
void TrackerAPI::record(rt::Value trackerEvent) {
    auto& st = state();
    st.batch.push_back(std::move(trackerEvent));
    if (st.batch.size() >= BATCH_SIZE) {
        flushEvents();
    } else if (st.flushId == 0) {
        st.flushId = Updater::timer().addEventFromNow(FLUSH_DELAY, [] {
            // The timer has just fired, so its id is forgotten before flushEvents would try to
            // clear it.
            state().flushId = 0;
            flushEvents();
        });
    }
}

void TrackerAPI::flushEvents() {
    auto& st = state();
    // Cancels the pending timer, so records added after this flush get a full delay of their own.
    Updater::timer().clearEvent(st.flushId);
    st.flushId = 0;
    if (st.batch.empty()) {
        return;
    }
    double t = now();
    rt::Value list = rt::Value::array();
    for (auto& r : st.batch) {
        // Replaces the absolute time by the record's age in seconds: a record made at 10000 and
        // flushed at 12500 is sent with 2.5. This must happen once per record, just before the
        // batch is cleared.
        r.set("time", (t - r["time"].toNumber()) / 1000);
        list.push(r);
    }
    st.batch.clear();
    // Its own loader, no log and no common headers: the session key stays out of analytics.
    CallManager::httpPost(
        "stats/statEvt", rt::Value::object({{"events", list.toJson()}}), {}, {},
        rt::Value::object({{"loaderId", "tracker"}, {"header", false}, {"debug", false}}));
}

// This and the three methods below require only that the facade is on; they reach the back end
// even before initialisation.
std::optional<std::string> TrackerAPI::getReferrer() {
    auto& st = state();
    return st.on ? TrackerBackEnd::get().getReferrer() : std::nullopt;
}

rt::Value TrackerAPI::getIdentifiers() {
    auto& st = state();
    return st.on ? TrackerBackEnd::get().getIdentifiers() : rt::Value::null();
}

std::optional<std::string> TrackerAPI::getCampaignData() {
    auto& st = state();
    return st.on ? TrackerBackEnd::get().getCampaignData() : std::nullopt;
}

void TrackerAPI::trackPlayer() {
    if (state().on) {
        TrackerBackEnd::get().trackPlayer();
    }
}

rt::Signal<const rt::Array&>& TrackerAPI::onEventTracked() {
    return state().onEventTracked;
}

// A mutable reference: what callers set here appears in the records made afterwards.
rt::Value& TrackerAPI::customParams() {
    return state().customParams;
}

bool TrackerAPI::isInitialized() {
    return state().initialized;
}

std::size_t TrackerAPI::queuedCalls() {
    return state().queue.size();
}

std::size_t TrackerAPI::pendingRecords() {
    return state().batch.size();
}

void TrackerAPI::reset() {
    auto& st = state();
    // The timer is cancelled first, so no flush left from before fires after the reset.
    Updater::timer().clearEvent(st.flushId);
    st.flushId = 0;
    st.onEventTracked.removeAll();
    st.on = false;
    TrackerBackEnd::reset();
    st.initialized = false;
    st.queue.clear();
    st.batch.clear();
    // Dropping the refid makes the next initialisation draw a new one.
    st.customParams = rt::Value::object();
}

}  // namespace velto
