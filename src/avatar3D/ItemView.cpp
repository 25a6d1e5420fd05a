/*
 * Wraps an icon clip in a sprite and sets it to show one item; without a clip or an item no frame
 * is chosen.
 */
#include "avatar3D/ItemView.h"

#include "platform/text/TextField.h"
#include "utils/Log.h"

namespace velto {

std::shared_ptr<ItemView> ItemView::create(std::shared_ptr<rt::MovieClip> clip, ItemPtr item) {
    auto view = std::shared_ptr<ItemView>(new ItemView());
    view->setMouseChildren(false);
    view->setClip(clip);
    if (clip && item) {
        // The item's name is the frame label; a clip without it shows frame 1 instead, and the gap
        // is logged.
        if (clip->hasLabel(item->name)) {
            clip->gotoAndStop(std::string_view(item->name));
        } else {
            clip->gotoAndStop(1);
            Log::info("[ItemView::ItemView] NO LABEL FOR ITEM : " + item->name);
        }
        if (auto anim = std::dynamic_pointer_cast<rt::MovieClip>(clip->getChildByName("__anim"))) {
            anim->gotoAndStop(1);
        }
        if (auto value =
                std::dynamic_pointer_cast<rt::TextField>(clip->getChildByName("__value"))) {
            // A pack of 5 adds 5 to the field's text; a single item loses the field.
            if (item->value > 1) {
                value->appendText(std::to_string(item->value));
            } else {
                clip->removeChild(value);
            }
        }
    }
    return view;
}

void ItemView::setClip(std::shared_ptr<rt::MovieClip> clip) {
    // The old clip leaves first, so a replaced icon does not stay on display.
    if (clip_) {
        removeChild(clip_);
    }
    clip_ = std::move(clip);
    if (clip_) {
        addChild(clip_);
    }
}

}  // namespace velto
