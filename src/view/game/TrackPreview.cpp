/*
 * Builds a card from an extract in the constructor, then only relays clicks and toggles the
 * playing mark. The first audio source decides the store link and so the frame shown, and the
 * frame decides whether a badge exists. Missing data is accepted throughout: each absent piece
 * leaves its optional empty or its part hidden.
 */
#include "view/game/TrackPreview.h"

#include "platform/display/MouseEvent.h"
#include "utils/LocalStorage.h"
#include "utils/Tools.h"

namespace velto {

std::shared_ptr<TrackPreview> TrackPreview::create(const std::shared_ptr<Extract>& extract) {
    return std::shared_ptr<TrackPreview>(new TrackPreview(extract));
}

TrackPreview::TrackPreview(const std::shared_ptr<Extract>& extract)
    : rt::SymbolClip("mcTrackPreview"), data_(extract) {
    // Points into the extract's own list, which data_ keeps alive; null when the extract, its list
    // or the first entry is missing.
    const ExtractSource* first =
        data_ && data_->extracts && !data_->extracts->empty() ? &data_->extracts->front() : nullptr;
    if (first) {
        std::string url = first->storeUrl(data_->encrypted == 1);
        if (!url.empty()) {
            storeUrl_ = url;
            std::string label = first->storeLabel();
            // The provider is set only along with a URL, so a source that has a label but no store
            // page stays on frame 1.
            if (!label.empty()) {
                provider_ = label;
            }
        }
    }
    // The frame is chosen before any child is looked up, because the children present depend on
    // it.
    if (provider_) {
        gotoAndStop(*provider_);
    } else {
        gotoAndStop(1);
    }
    // Only the store frames have a badge.
    badge_ = std::dynamic_pointer_cast<rt::MovieClip>(getChildByName("badge"));
    if (badge_) {
        std::string lang = LocalStorage::getGlobalOption("lang").toString();
        // A language without a frame of its own falls back to the badge's first frame, as does an
        // unset one.
        if (!lang.empty() && Tools::hasLabel(badge_, lang)) {
            badge_->gotoAndStop(lang);
        } else {
            badge_->gotoAndStop(1);
        }
        badge_->setButtonMode(true);
        badgeClick_ = badge_->addEventListener(
            rt::MouseEvent::CLICK,
            [this](rt::Event&) {
                if (storeUrl_) {
                    onStoreClicked_.dispatch(*storeUrl_);
                }
            },
            false, 0, this);
    }
    over_ = bind<rt::MovieClip>("over");
    Tools::setAsButton(over_);
    overClick_ = over_->addEventListener(
        rt::MouseEvent::CLICK,
        [this](rt::Event&) {
            // A question without audio sources has nothing to play again.
            if (data_ && data_->extracts && !data_->extracts->empty()) {
                // Listeners receive a reference into the extract's list, so one that needs the
                // source later must copy it.
                onClicked_.dispatch(data_->extracts->front());
            }
        },
        false, 0, this);
    containerPreview_ = bind<rt::MovieClip>("container_preview");
    txtTitle_ = bind<rt::TextField>("txtTitle");
    playing_ = bind<rt::MovieClip>("playing");
    txtTitle_->setText(data_ && data_->correctAnswer ? *data_->correctAnswer : "");
    // The band is hidden with an empty title, so that no bare strip lies across the picture.
    bind<rt::DisplayObject>("captionBand")->setVisible(!txtTitle_->text().empty());
    Tools::autoSizeText(txtTitle_);
    if (data_) {
        std::string album = data_->pictureUrl("album");
        if (!album.empty()) {
            pictureUrl_ = album;
            containerPreview_->addChild(Tools::loadBitmap(album, PICTURE_SIZE, PICTURE_SIZE));
        }
    }
}

TrackPreview::~TrackPreview() {
    dispose();
}

void TrackPreview::setPlaying(bool on) {
    playing_->setVisible(on);
}

// Can run twice, by the host and then by the destructor. The click handlers capture this, so they
// are disconnected here; the display children stay, which keeps setPlaying usable.
void TrackPreview::dispose() {
    data_.reset();
    overClick_.disconnect();
    badgeClick_.disconnect();
    onClicked_.removeAll();
    onStoreClicked_.removeAll();
}

}  // namespace velto
