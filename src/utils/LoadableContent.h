#pragma once

#include "platform/core/Signal.h"
#include "utils/events/LoadingEvent.h"
#include "utils/interfaces/ILoadable.h"

namespace velto {

// The base of most loadables: a progress value and the loading events.
class LoadableContent : public ILoadable {
  public:
    void loadContent(const rt::Value& args = {}, bool async = true) override;
    void unloadContent() override {}
    double loadingProgress() const override { return loadingProgress_; }
    void setLoadingProgress(double progress) override { loadingProgress_ = progress; }

    // Every loading event of this loadable; listeners look at the event's type.
    rt::Signal<const LoadingEvent&>& loadingEvent() { return loadingEvent_; }
    rt::Signal<const LoadingEvent&>* loadingEvents() override { return &loadingEvent_; }
    // The event with this loadable as content.
    LoadingEvent makeEvent(const std::string& type, std::string error = "");
    void dispatchEvent(const LoadingEvent& event) { loadingEvent_.dispatch(event); }

  protected:
    double loadingProgress_ = 0;

  private:
    rt::Signal<const LoadingEvent&> loadingEvent_;
};

}  // namespace velto
