/*
 * Runs loadables one at a time from a priority-sorted list, or immediately beside it, and turns
 * their events into the queue's own progress, completion and error events. An added entry waits
 * until loadNext starts it; its events come back through onItemEvent, which frees currentLoading_
 * at the end or on an error and calls loadNext again. loadingQueue_ holds what waits and
 * loadingList_ what has started. A shared_ptr must own the queue, since its listeners reach it
 * through weak_from_this.
 */
#include "utils/LoadingQueue.h"

#include <algorithm>

#include "utils/Log.h"

namespace velto {

std::shared_ptr<LoadingQueue> LoadingQueue::create(bool debug) {
    return std::shared_ptr<LoadingQueue>(new LoadingQueue(debug));
}

// Loadables may outlive the queue, so their signals are disconnected here.
LoadingQueue::~LoadingQueue() {
    for (auto& [item, connection] : listening_) {
        connection.disconnect();
    }
}

void LoadingQueue::add(Item item, rt::Value args, bool async, bool addToQueue, bool autoLoad,
                       bool highPriority) {
    // A function is queued even when `addToQueue` is false; only loadables can start beside the
    // queue.
    if (item.function) {
        queue(std::move(item), args, async, autoLoad, highPriority);
        return;
    }
    if (!item.loadable || item.loadable->loadingProgress() >= 1) {
        return;
    }
    if (addToQueue) {
        queue(std::move(item), args, async, autoLoad, highPriority);
    } else {
        startBeside(item.loadable, args, async);
    }
}

void LoadingQueue::add(std::vector<Item> list, rt::Value args, bool async, bool addToQueue,
                       bool autoLoad, bool highPriority) {
    // Each high-priority entry gets a smaller number than the one before, so the list goes in
    // backwards: of A, B, C in a new queue, C gets -1, B -2 and A -3, which sorts to A, B, C.
    if (highPriority) {
        std::reverse(list.begin(), list.end());
    }
    for (auto& item : list) {
        add(std::move(item), args, async, addToQueue, autoLoad, highPriority);
    }
}

void LoadingQueue::queue(Item item, const rt::Value& args, bool async, bool autoLoad,
                         bool highPriority) {
    // High priorities count down from -1 and low ones up from 1, so high entries sort first with
    // the newest leading, while low ones keep their order of arrival.
    int priority = highPriority ? --highCounter_ : ++lowCounter_;
    loadingQueue_.push_back({std::move(item), args, async, priority});
    if (debug_) {
        Log::info("[LoadingQueue::queue] ", toString(), static_cast<double>(loadingQueue_.size()));
    }
    if (autoLoad) {
        loadNext();
    }
}

void LoadingQueue::startBeside(const std::shared_ptr<ILoadable>& loadable, const rt::Value& args,
                               bool async) {
    startLoadable(loadable, args, async);
}

void LoadingQueue::loadContent(const rt::Value&, bool) {
    loadNext();
}

void LoadingQueue::loadNext() {
    // Keeps the queue alive if a function or a listener drops its last outside owner.
    auto self = weak_from_this().lock();
    while (!currentLoading_ && !loadingQueue_.empty()) {
        std::stable_sort(loadingQueue_.begin(), loadingQueue_.end(),
                         [](const Entry& a, const Entry& b) { return a.priority < b.priority; });
        // The entry leaves the list before it runs, because its function may add entries and so
        // call loadNext again.
        Entry entry = std::move(loadingQueue_.front());
        loadingQueue_.erase(loadingQueue_.begin());
        if (debug_) {
            Log::info("[LoadingQueue::load] ", toString(),
                      static_cast<double>(loadingQueue_.size()), entry.priority);
        }
        if (entry.item.function) {
            entry.item.function();
            continue;
        }
        currentLoading_ = entry.item.loadable;
        // Passes the local entry's pointer, not currentLoading_, which an immediate finish would
        // reset while the reference is still in use.
        startLoadable(entry.item.loadable, entry.args, entry.async);
        return;
    }
}

void LoadingQueue::startLoadable(const std::shared_ptr<ILoadable>& loadable, const rt::Value& args,
                                 bool async) {
    loadingList_.push_back(loadable);
    // The item may have finished elsewhere while it waited; it then ends here without being
    // loaded.
    if (loadable->loadingProgress() >= 1) {
        itemEnded(loadable);
        return;
    }
    // Listening comes first, as loadContent may finish before it returns.
    listen(loadable);
    loadable->loadContent(args, async);
}

void LoadingQueue::listen(const std::shared_ptr<ILoadable>& loadable) {
    auto* events = loadable->loadingEvents();
    if (!events) {
        return;
    }
    // Weak pointers, so that the stored callback keeps neither the item nor the queue alive.
    std::weak_ptr<ILoadable> weakItem = loadable;
    std::weak_ptr<ILoadable> weakSelf = weak_from_this();
    listening_[loadable.get()] = events->add([weakItem, weakSelf](const LoadingEvent& e) {
        auto item = weakItem.lock();
        auto self = std::dynamic_pointer_cast<LoadingQueue>(weakSelf.lock());
        if (item && self) {
            self->onItemEvent(item, e);
        }
    });
}

void LoadingQueue::stopListening(const std::shared_ptr<ILoadable>& loadable) {
    auto it = listening_.find(loadable.get());
    if (it != listening_.end()) {
        it->second.disconnect();
        listening_.erase(it);
    }
}

void LoadingQueue::onItemEvent(const std::shared_ptr<ILoadable>& item, const LoadingEvent& e) {
    auto self = weak_from_this().lock();
    if (e.type() == LoadingEvent::LOADING_PROGRESS) {
        computeProgress();
        dispatchEvent(makeEvent(LoadingEvent::LOADING_PROGRESS));
    } else if (e.type() == LoadingEvent::LOADING_COMPLETE) {
        itemEnded(item);
    } else if (e.type() == LoadingEvent::LOADING_ERROR) {
        dispatchEvent(e.clone());
        // An item started beside the queue does not hold the slot, so its error leaves
        // currentLoading_ alone.
        if (currentLoading_ == item) {
            currentLoading_.reset();
        }
        loadNext();
    }
}

void LoadingQueue::itemEnded(const std::shared_ptr<ILoadable>& item) {
    auto self = weak_from_this().lock();
    stopListening(item);
    computeProgress();
    // Copied now, because loadNext can end further items and change loadingProgress_.
    const double progress = loadingProgress_;
    if (currentLoading_ == item) {
        currentLoading_.reset();
    }
    // At progress 1 no unfinished loadable waits, but functions may; they run here, before
    // LOADING_COMPLETE goes out.
    loadNext();
    if (progress == 1) {
        dispatchEvent(makeEvent(LoadingEvent::LOADING_COMPLETE));
        reset(false);
    } else {
        dispatchEvent(makeEvent(LoadingEvent::LOADING_PROGRESS));
    }
}

// Averages started and waiting loadables; functions do not count. One finished, one at 0.5 and one
// waiting at 0 give 1.5 / 3 = 0.5.
void LoadingQueue::computeProgress() {
    if (loadingList_.empty()) {
        return;
    }
    double sum = 0;
    std::size_t count = loadingList_.size();
    for (const auto& l : loadingList_) {
        sum += l->loadingProgress();
    }
    for (const auto& e : loadingQueue_) {
        if (e.item.function) {
            continue;
        }
        sum += e.item.loadable->loadingProgress();
        ++count;
    }
    loadingProgress_ = sum / static_cast<double>(count);
}

void LoadingQueue::reset(bool unload) {
    // Disconnected before unloading, so that events sent by unloadContent do not reach the queue.
    for (auto& [item, connection] : listening_) {
        connection.disconnect();
    }
    listening_.clear();
    if (unload) {
        for (auto& l : loadingList_) {
            l->unloadContent();
        }
    }
    loadingQueue_.clear();
    loadingList_.clear();
    currentLoading_.reset();
    loadingProgress_ = 0;
}

std::string LoadingQueue::toString() const {
    return "[LoadingQueue numItems=\"" + std::to_string(loadingQueue_.size()) + "\"]";
}

}  // namespace velto
