#pragma once

#include <memory>

#include "platform/core/Value.h"

namespace rt {
template <class... Args>
class Signal;
}  // namespace rt

namespace velto {

class LoadingEvent;

// What takes time to become ready: the application object, assets, queues, avatar parts.
// Loadables live in shared pointers so that loading events can hand them out.
class ILoadable : public std::enable_shared_from_this<ILoadable> {
  public:
    virtual ~ILoadable() = default;

    // Both arguments mean what the implementation says; a loading queue passes what it was given.
    virtual void loadContent(const rt::Value& args = {}, bool async = true) = 0;
    virtual void unloadContent() = 0;
    // 0 to 1; 1 means loaded.
    virtual double loadingProgress() const = 0;
    virtual void setLoadingProgress(double progress) = 0;
    // Where the loadable dispatches its loading events; none for one that dispatches nothing.
    virtual rt::Signal<const LoadingEvent&>* loadingEvents() { return nullptr; }
};

}  // namespace velto
