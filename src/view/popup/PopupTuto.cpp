/*
 * Runs a tutorial whose page number is also the frame number of its clip. Everything that depends
 * on the page or the language is set in showPage(), which serves the first display, the next
 * button and a reload of the texts alike.
 */
#include "view/popup/PopupTuto.h"

#include <algorithm>
#include <string>

#include "classes/tracker/TrackerAPI.h"
#include "utils/Texts.h"
#include "utils/Tools.h"

namespace velto {

std::shared_ptr<PopupTuto> PopupTuto::create(int page, bool welcome) {
    auto popup = std::shared_ptr<PopupTuto>(new PopupTuto(welcome));
    popup->showPage(page);
    return popup;
}

PopupTuto::PopupTuto(bool welcome) : BasePopup("mcPopupTuto"), welcome_(welcome) {
    btnNext_ = bind<rt::MovieClip>("btnNext");
    btnPlay_ = bind<rt::MovieClip>("btnPlay");
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtMessage_ = bind<rt::TextField>("txtMessage");
    Tools::setAsButton(btnNext_);
    Tools::setAsButton(btnPlay_, "PLAY");
}

PopupTuto::~PopupTuto() {
    textsLoaded_.disconnect();
}

std::shared_ptr<rt::MovieClip> PopupTuto::image() const {
    return bind<rt::MovieClip>("image");
}

void PopupTuto::onOpening() {
    registerBackAction([this] { close(); });
    hookButton(btnNext_, [this] { next(); });
    hookButton(btnPlay_, [this] { close(); });
    // Dropping the former connection first keeps a second opening from leaving two listeners.
    textsLoaded_.disconnect();
    // A reload of the texts draws the current page again, and tracks it again as a page view.
    textsLoaded_ = Texts::onLoaded().add([this] { showPage(page_); }, this);
}

void PopupTuto::onClosing() {
    BasePopup::onClosing();
    textsLoaded_.disconnect();
}

void PopupTuto::next() {
    if (page_ < lastPage()) {
        showPage(page_ + 1);
    }
}

void PopupTuto::showPage(int page) {
    // Out-of-range pages are brought to the nearest end: with 5 frames, 0 shows page 1 and 9 shows
    // page 5.
    page_ = std::clamp(page, 1, lastPage());
    gotoAndStop(page_);
    // Looked up after the frame change, so that it is the picture of the new page.
    auto picture = image();
    // A picture without a frame for the current language falls back to the English one.
    picture->gotoAndStop(Tools::hasLabel(picture, Texts::lang()) ? Texts::lang()
                                                                 : std::string(Texts::LANG_EN));
    std::string prefix = "POPUP_TUTO_PAGE" + std::to_string(page_);
    if (page_ < lastPage()) {
        Tools::setButtonLabel(btnNext_, prefix + "_NEXT");
        btnNext_->setVisible(true);
        btnPlay_->setX(-160);
    } else {
        btnNext_->setVisible(false);
        btnPlay_->setX(0);
    }
    Tools::setHtmlText(txtTitle_, prefix + "_TITLE", false, true);
    Tools::setHtmlText(txtMessage_, prefix + "_TEXT", false, true);
    TrackerAPI::trackPageview("play",
                              (welcome_ ? "intro/page" : "tuto/page") + std::to_string(page_));
}

}  // namespace velto
