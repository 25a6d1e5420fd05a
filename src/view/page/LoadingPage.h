#pragma once

#include "classes/IPage.h"
#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

class LoadingEvent;

// The page of start-up: a spinner until the first progress, then a bar with its percentage.
class LoadingPage : public rt::SymbolClip, public IPage {
  public:
    static constexpr const char* NAME = "loading";
    LoadingPage();

    void init(const PageData&) override {}
    void enter(const PageData& data) override;
    bool exit(const std::string& nextPage) override;
    std::string pageName() const override { return NAME; }
    rt::DisplayObjectPtr display() override { return shared_from_this(); }

    // The text under the bar ("42%"); "" while the spinner shows.
    std::string progressText() const;
    bool spinnerShown() const;

  private:
    void onProgress(const LoadingEvent& event);

    std::shared_ptr<rt::DisplayObjectContainer> progressBar_;
    rt::DisplayObjectPtr bar_;
    std::shared_ptr<rt::TextField> txtProgress_;
    std::shared_ptr<rt::MovieClip> connecting_;
    rt::ScopedConnection progress_;
    bool barShown_ = false;
};

}  // namespace velto
