#pragma once

#include <memory>

#include "platform/core/Signal.h"
#include "view/popup/BasePopup.h"

namespace velto {

// The paged tutorial: one page per frame of its clip, each with a title, a text and a picture
// drawn per language; "next" turns the page, "play" and the back key close it on any page.
// The welcome mode, shown once after a first connection, only tracks its pages apart.
class PopupTuto : public BasePopup {
  public:
    static std::shared_ptr<PopupTuto> create(int page = 1, bool welcome = false);
    ~PopupTuto() override;

    void onOpening() override;
    void onClosing() override;

    // Goes on to the next page; nothing on the last one.
    void next();
    // Shows page n (from 1) in the current language.
    void showPage(int page);

    int page() const { return page_; }
    int lastPage() const { return totalFrames(); }
    bool welcome() const { return welcome_; }
    const std::shared_ptr<rt::MovieClip>& btnNext() const { return btnNext_; }
    const std::shared_ptr<rt::MovieClip>& btnPlay() const { return btnPlay_; }
    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }
    const std::shared_ptr<rt::TextField>& txtMessage() const { return txtMessage_; }
    // The picture of the page on show.
    std::shared_ptr<rt::MovieClip> image() const;

  private:
    PopupTuto(bool welcome);

    bool welcome_ = false;
    int page_ = 1;
    std::shared_ptr<rt::MovieClip> btnNext_;
    std::shared_ptr<rt::MovieClip> btnPlay_;
    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::TextField> txtMessage_;
    rt::Connection textsLoaded_;
};

}  // namespace velto
