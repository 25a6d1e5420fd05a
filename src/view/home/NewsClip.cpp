#include "view/home/NewsClip.h"

#include "classes/Navigation.h"
#include "platform/display/MouseEvent.h"
#include "platform/tween/Tweener.h"
#include "utils/Texts.h"
#include "utils/Tools.h"

namespace velto {

NewsClip::NewsClip(std::string symbol) : rt::SymbolClip(std::move(symbol)) {}

NewsClip::~NewsClip() {
    click_.disconnect();
}

void NewsClip::load() {
    setMouseChildren(false);
    link_ = data_.url;
    if (link_.rfind("http", 0) == 0) {
        action_ = LINK;
    } else {
        action_ = link_;
    }
    click_.disconnect();
    setButtonMode(!action_.empty());
    setUseHandCursor(!action_.empty());
    if (!action_.empty()) {
        click_ = addEventListener(
            rt::MouseEvent::CLICK, [this](rt::Event&) { Navigation::goAction(action_, link_); },
            false, 0, this);
    }
}

void NewsClip::dispose() {
    time_.end();
    click_.disconnect();
}

void NewsClip::showServerText(const std::shared_ptr<rt::TextField>& field,
                              const std::string& text) {
    // Only our own texts carry markup: the server's words are shown as they are written, so
    // that a tag in them can neither restyle the screen nor hide what follows it.
    if (Texts::exists(text)) {
        Tools::setHtmlText(field, text);
    } else {
        field->setText(text);
    }
}

void NewsClip::fadeOutAtEnd(const std::shared_ptr<rt::DisplayObject>& target,
                            std::vector<rt::TweenTo<rt::DisplayObject>> props) {
    if (data_.duration <= 0) {
        return;
    }
    rt::Tweener::to(time_, target, 0.5, std::move(props))
        .delay(data_.duration - 0.5)
        .onComplete([this] { finish(); });
}

}  // namespace velto
