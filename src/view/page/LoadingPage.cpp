/*
 * Turns the progress events of the thing being loaded into a bar and a text. Each entry resets the
 * display and listens to the loadable handed over in the page data, if it has events; the first
 * positive progress swaps the spinner for the bar, and leaving drops the listener.
 */
#include "view/page/LoadingPage.h"

#include <cmath>

#include "classes/ads/AdsAPI.h"
#include "platform/text/TextField.h"
#include "utils/events/LoadingEvent.h"

namespace velto {

LoadingPage::LoadingPage() : rt::SymbolClip("mcLoadingPage") {
    progressBar_ = bind<rt::DisplayObjectContainer>("progressBar");
    bar_ = bind<rt::DisplayObject>("progressBar.bar");
    txtProgress_ = bind<rt::TextField>("progressBar.txtProgress");
    connecting_ = bind<rt::MovieClip>("connecting");
}

void LoadingPage::enter(const PageData& data) {
    bar_->setScaleX(0);
    txtProgress_->setText("");
    progressBar_->setVisible(false);
    barShown_ = false;
    connecting_->setVisible(true);
    connecting_->play();
    progress_.disconnect();
    if (data.loadable) {
        if (auto* events = data.loadable->loadingEvents()) {
            progress_ = events->add([this](const LoadingEvent& e) { onProgress(e); });
        }
    }
}

void LoadingPage::onProgress(const LoadingEvent& event) {
    if (event.type() != LoadingEvent::LOADING_PROGRESS) {
        return;
    }
    double p = event.loadingProgress();
    // Written as a negation so that NaN is turned away along with zero and negative values, and
    // the spinner stays.
    if (!(p > 0)) {
        return;
    }
    if (!barShown_) {
        barShown_ = true;
        connecting_->setVisible(false);
        connecting_->stop();
        progressBar_->setVisible(true);
    }
    // A progress of 0.42 scales the bar to 0.42, while 1.2 is held at 1 so that it can't outgrow
    // its frame.
    bar_->setScaleX(std::min(1.0, p));
    txtProgress_->setText(event.toProgressString());
}

bool LoadingPage::exit(const std::string&) {
    AdsAPI::hideAd();
    progress_.disconnect();
    return true;
}

std::string LoadingPage::progressText() const {
    return barShown_ ? txtProgress_->text() : std::string();
}

bool LoadingPage::spinnerShown() const {
    return connecting_->visible();
}

}  // namespace velto
