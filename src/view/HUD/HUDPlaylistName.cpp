/*
 * Shows a playlist name and a mode in two text fields, upper-cased and fitted. The latest widget
 * made is remembered weakly for callers that do not own it. The name's place depends on whether
 * the mode is empty, so the mode has to be set before the name.
 */
#include "view/HUD/HUDPlaylistName.h"

#include "utils/Log.h"
#include "utils/Tools.h"

namespace velto {

namespace {

std::weak_ptr<HUDPlaylistName>& current() {
    static std::weak_ptr<HUDPlaylistName> widget;
    return widget;
}

// Changes only the letters a to z. The bytes of other UTF-8 characters lie outside that range and
// stay intact, so "Café 2" becomes "CAFé 2".
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

}  // namespace

std::shared_ptr<HUDPlaylistName> HUDPlaylistName::create() {
    auto widget = std::shared_ptr<HUDPlaylistName>(new HUDPlaylistName());
    current() = widget;
    return widget;
}

std::shared_ptr<HUDPlaylistName> HUDPlaylistName::instance() {
    return current().lock();
}

HUDPlaylistName::HUDPlaylistName() : HUDWidget("mcHUDPlaylistName") {
    tf_ = bind<rt::TextField>("tf");
    txtMode_ = bind<rt::TextField>("txtMode");
    setMouseEnabled(false);
    setMouseChildren(false);
    tf_->setText("");
    txtMode_->setText("");
}

void HUDPlaylistName::setMode(const std::string& text) {
    Log::info("[HUDPlaylistName::setMode]", text);
    Tools::resetTfProps(txtMode_);
    txtMode_->setText(upper(text));
    Tools::autoSizeText(txtMode_, false, true, false);
}

void HUDPlaylistName::setName(const std::string& name) {
    Log::info("[HUDPlaylistName::setName]", name);
    // Fitting starts from the drawn size and place each time, so the move never adds up.
    Tools::resetTfProps(tf_);
    tf_->setText(upper(name));
    Tools::autoSizeText(tf_, false, true, false);
    // Without a mode the name moves up by 10. A mode set later does not move it back until the
    // name is set again.
    if (txtMode_->text().empty()) {
        tf_->setY(tf_->y() - 10);
    }
}

}  // namespace velto
