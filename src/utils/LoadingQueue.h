#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/Signal.h"
#include "utils/LoadableContent.h"

namespace velto {

// Loads a set of loadables one after another in priority order (or beside the queue), runs
// deferred functions between them and reports their averaged progress.
class LoadingQueue : public LoadableContent {
  public:
    // A loadable or a deferred function.
    struct Item {
        Item(std::shared_ptr<ILoadable> l) : loadable(std::move(l)) {}
        template <class T>
        Item(std::shared_ptr<T> l) : loadable(std::move(l)) {}
        template <class F>
        requires std::is_invocable_v<F&> Item(F f) : function(std::move(f)) {}
        std::shared_ptr<ILoadable> loadable;
        std::function<void()> function;
    };

    static std::shared_ptr<LoadingQueue> create(bool debug = false);
    ~LoadingQueue() override;

    void add(Item item, rt::Value args = {}, bool async = true, bool addToQueue = true,
             bool autoLoad = true, bool highPriority = false);
    // Each element with the same settings; a list keeps its order at either priority.
    void add(std::vector<Item> list, rt::Value args = {}, bool async = true, bool addToQueue = true,
             bool autoLoad = true, bool highPriority = false);
    void reset(bool unload = false);
    // Starts the queue when items were added without `autoLoad`.
    void loadContent(const rt::Value& args = {}, bool async = true) override;
    void unloadContent() override {}

    std::size_t numWaiting() const { return loadingQueue_.size(); }
    std::size_t numStarted() const { return loadingList_.size(); }
    const std::shared_ptr<ILoadable>& currentLoading() const { return currentLoading_; }
    std::string toString() const;

  private:
    explicit LoadingQueue(bool debug) : debug_(debug) {}
    struct Entry {
        Item item;
        rt::Value args;
        bool async = true;
        int priority = 0;
    };

    void queue(Item item, const rt::Value& args, bool async, bool autoLoad, bool highPriority);
    void startBeside(const std::shared_ptr<ILoadable>& loadable, const rt::Value& args, bool async);
    void loadNext();
    void startLoadable(const std::shared_ptr<ILoadable>& loadable, const rt::Value& args,
                       bool async);
    void listen(const std::shared_ptr<ILoadable>& loadable);
    void stopListening(const std::shared_ptr<ILoadable>& loadable);
    void onItemEvent(const std::shared_ptr<ILoadable>& item, const LoadingEvent& event);
    void itemEnded(const std::shared_ptr<ILoadable>& item);
    void computeProgress();

    std::vector<Entry> loadingQueue_;
    std::vector<std::shared_ptr<ILoadable>> loadingList_;
    std::shared_ptr<ILoadable> currentLoading_;
    std::unordered_map<ILoadable*, rt::Connection> listening_;
    bool debug_ = false;
    int highCounter_ = 0;
    int lowCounter_ = 0;
};

}  // namespace velto
