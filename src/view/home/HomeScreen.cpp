/*
 * Turns a list of news items into clips, loads them all at once and shows the loaded ones in an
 * endless rotation. setNewsList creates the clips, onClipLoaded collects them, and showNext and
 * onClipComplete then call each other through a timer. Callbacks carry the number of the list they
 * were made for, so those from a replaced list are dropped. show and hide fade the screen and
 * resume or pause the current clip.
 */
#include "view/home/HomeScreen.h"

#include <algorithm>

#include "platform/display/TweenProps.h"
#include "platform/tween/Tweener.h"
#include "utils/Log.h"
#include "utils/Updater.h"
#include "view/home/NewsImage.h"
#include "view/home/NewsText.h"
#include "view/home/NewsTopRank.h"

namespace velto {

namespace {
// A plain pointer that owns nothing; it is set by the constructor and cleared by the destructor.
HomeScreen* theInstance = nullptr;
}

std::shared_ptr<HomeScreen> HomeScreen::create() {
    return std::shared_ptr<HomeScreen>(new HomeScreen());
}

HomeScreen::HomeScreen() : rt::SymbolClip("mcHomeScreen") {
    theInstance = this;
    containerNews_ = bind<rt::MovieClip>("container_news");
    setVisible(false);
}

HomeScreen::~HomeScreen() {
    dispose();
    // If a second screen was made before this one died, the pointer already names the newer one
    // and must stay.
    if (theInstance == this) {
        theInstance = nullptr;
    }
}

HomeScreen* HomeScreen::instance() {
    return theInstance;
}

void HomeScreen::dispose() {
    // Ends the fades and the pending gap timer, which are tied to time_.
    time_.end();
    for (auto& clip : clips_) {
        clip->dispose();
    }
}

void HomeScreen::setNewsList(const std::vector<NewsItem>* items) {
    // The clip on show leaves the container first, while current_ still refers to it.
    if (current_) {
        current_->dispose();
        containerNews_->removeChild(current_);
    }
    rt::Value logged = rt::Value::array();
    if (items) {
        for (const auto& item : *items) {
            logged.push(item.toValue());
        }
    }
    Log::info("[HomeScreen::setNewsList]", items ? logged.toJson() : std::string("null"));
    for (auto& clip : clips_) {
        clip->dispose();
    }
    clips_.clear();
    loaded_.clear();
    current_.reset();
    index_ = 0;
    // A clip made for list 3 that finishes loading after list 4 is set compares 3 with 4 and is
    // ignored.
    std::uint32_t list = ++list_;
    if (!items) {
        return;
    }
    int rank = 0;
    for (const auto& item : *items) {
        NewsClipData data = NewsClipData::from(item, items->size() == 1);
        std::shared_ptr<NewsClip> clip;
        // The first match wins: a picture beats details, and details beat the TOPRANK type. An
        // item with none of them gets no clip.
        if (!item.picture.empty()) {
            clip = NewsImage::create();
        } else if (!item.details.empty()) {
            if (data.title == " ") {
                data.title = "NEWS";
            }
            clip = NewsText::create();
        } else if (item.type == "TOPRANK") {
            clip = NewsTopRank::create();
        }
        if (clip) {
            clip->setData(std::move(data));
            clip->setRank(rank);
            clips_.push_back(clip);
            // The clip is stored and listened to before load, so one that is ready at once is
            // still heard and found in clips_.
            clip->onLoaded.addOnce([this, list](NewsClip* c) { onClipLoaded(c, list); }, this);
            clip->load();
        }
        // Counts items, not clips: when the second of three items gives no clip, the others have
        // ranks 0 and 2.
        ++rank;
    }
}

void HomeScreen::onClipLoaded(NewsClip* clip, std::uint32_t list) {
    if (list != list_) {
        return;
    }
    // The signal passes a raw pointer; the search finds the shared pointer that loaded_ needs.
    auto it = std::find_if(clips_.begin(), clips_.end(),
                           [clip](const auto& c) { return c.get() == clip; });
    if (it == clips_.end()) {
        return;
    }
    loaded_.push_back(*it);
    // The clip of the first item sets off the rotation; clips that load before it wait in loaded_.
    if (clip->rank() == 0) {
        showNext();
    }
}

void HomeScreen::showNext() {
    // Also returns when a timer left from an earlier list fires while a clip is already on show.
    if (current_ || loaded_.empty()) {
        return;
    }
    // Sorted from highest rank to lowest at each turn, as clips may have joined since. If rank 0
    // loads first it plays alone and index_ stays 0; once 1 and 2 are in, the order is 2, 1, 0,
    // then 2 again.
    std::stable_sort(loaded_.begin(), loaded_.end(),
                     [](const auto& a, const auto& b) { return a->rank() > b->rank(); });
    if (index_ >= loaded_.size()) {
        index_ = 0;
    }
    current_ = loaded_[index_];
    containerNews_->addChild(current_);
    std::uint32_t list = list_;
    // Added once per showing, because a clip comes round again and would otherwise gather
    // listeners.
    current_->onComplete.addOnce([this, list] { onClipComplete(list); }, this);
    current_->start();
    index_ = (index_ + 1) % loaded_.size();
}

void HomeScreen::onClipComplete(std::uint32_t list) {
    if (list != list_ || !current_) {
        return;
    }
    containerNews_->removeChild(current_);
    current_.reset();
    // current_ stays null during the gap, which is what lets showNext go on when the timer fires.
    Updater::timer().addEventFromNow(
        GAP_MS, [this] { showNext(); }, time_);
}

void HomeScreen::show(bool animated) {
    setVisible(true);
    // A fade-out still running would hide the screen at its end, so it is killed before the new
    // fade starts.
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
    if (animated) {
        setAlpha(0);
        rt::Tweener::to(time_, shared_from_this(), 0.5, rt::prop::ALPHA, 1.0);
    } else {
        setAlpha(1);
    }
    if (current_) {
        current_->resume();
    }
}

void HomeScreen::hide(bool animated) {
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
    if (animated) {
        // The callback holds a weak pointer, so that it does not keep the screen alive by itself.
        std::weak_ptr<rt::DisplayObject> weak = shared_from_this();
        rt::Tweener::to(time_, shared_from_this(), 0.5, rt::prop::ALPHA, 0.0).onComplete([weak] {
            if (auto self = weak.lock()) {
                self->setVisible(false);
            }
        });
    } else {
        setVisible(false);
    }
    if (current_) {
        // The clip pauses at once, even while the fade is still running, and goes on at the next
        // show.
        current_->pause();
    }
}

}  // namespace velto
