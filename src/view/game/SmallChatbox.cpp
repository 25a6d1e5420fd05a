/*
 * Runs the chat field from typing to sending and controls when it is open. Text from the button,
 * Enter or the send key is cleaned and then passed to `sendText`, which emotions reach directly;
 * it dispatches the message and starts the cool-down. The shield's visibility and `isCoolingDown_`
 * together decide whether sending is possible, so `activate` and `desactivate` work by moving the
 * shield. Incoming messages go to an optional history panel. Timers, tweens and listeners capture
 * the raw box pointer, which is why `dispose` must end them before the object goes.
 */
#include "view/game/SmallChatbox.h"

#include "classes/LiveGame.h"
#include "platform/display/FocusEvent.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "platform/display/TextEvent.h"
#include "platform/display/TweenProps.h"
#include "platform/input/Keyboard.h"
#include "platform/text/HtmlText.h"
#include "platform/text/Utf8.h"
#include "platform/tween/Tweener.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "utils/keyboard/KeyboardManager.h"
#include "view/Tooltip.h"
#include "view/game/AbuseList.h"

namespace velto {

namespace {
constexpr double SLIDE_SECONDS = 0.5;

// Removes each match and searches on from the cut. `what` must not be empty: an empty search
// matches without removing anything, so the loop would not end.
void eraseAll(std::string& text, std::string_view what) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.erase(at, what.size());
    }
}

// Takes out the first match only. The empty case is real: the placeholder passed here is empty on
// mobile.
void eraseFirst(std::string& text, const std::string& what) {
    if (what.empty()) {
        return;
    }
    if (auto at = text.find(what); at != std::string::npos) {
        text.erase(at, what.size());
    }
}

// Walks six hex digits from the highest down, so leading zeros stay: 0xFFB164 gives "#FFB164" and
// 0x00000A gives "#00000A".
std::string hex(std::uint32_t rgb) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "#";
    for (int shift = 20; shift >= 0; shift -= 4) {
        out += digits[(rgb >> shift) & 0xF];
    }
    return out;
}
}  // namespace

std::shared_ptr<SmallChatbox> SmallChatbox::create() {
    auto box = std::shared_ptr<SmallChatbox>(new SmallChatbox());
    // Kept out of the constructor because `init` ends in `desactivate`, whose slide calls
    // `shared_from_this`, and that needs a shared pointer to own the box already.
    box->init();
    return box;
}

SmallChatbox::SmallChatbox() : SymbolClip("mcSmallChatbox") {
    txtInput_ = bind<rt::TextField>("txtInput");
    btnSend_ = bind<rt::MovieClip>("btnSend");
    for (const char* emotion : {"happy", "angry", "clap", "shame"}) {
        std::string name = std::string("btn") + emotion;
        // Raises the first letter after "btn", so "btnhappy" becomes "btnHappy". The arithmetic
        // holds for names that begin with a lower-case a to z.
        name[3] = static_cast<char>(name[3] - 'a' + 'A');
        emotions_.emplace_back(emotion, bind<rt::MovieClip>(name));
    }
    btnAbuse_ = bind<rt::MovieClip>("btnAbuse");
    shield_ = bind<rt::DisplayObject>("shield");
    bg_ = bind<rt::MovieClip>("bg");
    clipHistory_ = bind<rt::DisplayObject>("clipHistory");
    txtHistory_ = bind<rt::TextField>("clipHistory.txtHistory");
}

void SmallChatbox::init() {
    defaultText_ = Device::isMobile() ? std::string() : Texts::get("CHATBOX_DEFAULT_TEXT");
    chatDisabled_ = false;
    shield_->setVisible(true);
    bg_->gotoAndStop(1);
    chatHistoryEnabled_ = Config::DEBUG();
    txtHistory_->setHtmlText("");
    // With the history off, neither the panel nor its children take the mouse.
    if (!chatHistoryEnabled_) {
        clipHistory_->setMouseEnabled(false);
        if (auto c = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(clipHistory_)) {
            c->setMouseChildren(false);
        }
    }
    clipHistory_->setVisible(false);

    // Ties a button's click to an action and keeps the connection in `listeners_`, so that
    // `dispose` cuts them all at once.
    auto onClick = [this](const std::shared_ptr<rt::MovieClip>& button, std::function<void()> fn) {
        listeners_.emplace_back(button->on<rt::MouseEvent>(
            rt::MouseEvent::CLICK, [fn = std::move(fn)](rt::MouseEvent&) { fn(); }, false, 0,
            this));
    };
    Tools::setAsButton(btnSend_, "", false);
    onClick(btnSend_, [this] { sendMessage(); });
    for (const auto& [emotion, button] : emotions_) {
        Tools::setAsButton(button, "", false);
        // The tag, such as "[happy]", skips `cleaned`, and its opening bracket keeps it out of the
        // history. Passing false leaves a half-typed message in the field after the cool-down.
        std::string tag = "[" + emotion + "]";
        onClick(button, [this, tag] {
            if (canSendMessage()) {
                sendText(tag, false);
            }
        });
    }

    int maxChars = Config::getInt("SMALL_CHAT_MAX_CHARS");
    txtInput_->setMaxChars(maxChars > 0 ? maxChars : 0);
    listeners_.emplace_back(txtInput_->on<rt::FocusEvent>(
        rt::FocusEvent::FOCUS_IN, [this](rt::FocusEvent&) { onFieldFocusIn(); }, false, 0, this));
    listeners_.emplace_back(txtInput_->on<rt::FocusEvent>(
        rt::FocusEvent::FOCUS_OUT, [this](rt::FocusEvent&) { onFieldFocusOut(); }, false, 0, this));
    listeners_.emplace_back(txtInput_->on<rt::MouseEvent>(
        rt::MouseEvent::MOUSE_DOWN, [this](rt::MouseEvent& e) { onFieldPressed(e.ctrlKey); }, false,
        0, this));
    listeners_.emplace_back(txtInput_->on<rt::TextEvent>(
        rt::TextEvent::TEXT_INPUT, [this](rt::TextEvent&) { onTxtInputChanged(); }, false, 0,
        this));
    // Enter in the field is its completion, a send.
    listeners_.emplace_back(txtInput_->on<rt::KeyboardEvent>(
        rt::KeyboardEvent::KEY_DOWN,
        [this](rt::KeyboardEvent& e) {
            if (e.keyCode == rt::Keyboard::ENTER) {
                sendMessage();
            }
        },
        false, 0, this));
    KeyboardManager::setup(txtInput_, rt::Value::object({{"delay", 0}}));

    // Without a running game the box is still built, but no incoming message or chat switch
    // reaches it.
    if (LiveGame* game = LiveGame::instance()) {
        listeners_.emplace_back(
            game->onMessageReceived.add([this](const std::string& message, const PlayerPtr& player,
                                               std::optional<double>, const std::string& type) {
                onMessageReceived(message, player != nullptr, player && player->isMe(),
                                  player ? player->pseudo() : std::string(), type);
            }));
        // Closes the box whichever way the flag changes. Allowing chat again does not reopen it;
        // that takes a later `activate`.
        listeners_.emplace_back(game->onChatDisabled.add([this](bool disabled) {
            chatDisabled_ = disabled;
            desactivate();
        }));
    }
    txtInput_->setText("");
    // Called by hand to put the placeholder into the field just emptied.
    onFieldFocusOut();

    if (Config::getBoolean("REPORT_ABUSE_ACTIVE")) {
        Tools::setAsButton(btnAbuse_);
        Tooltip::addTooltip(btnAbuse_, "TOOLTIP_ABUSE");
        abuseList_ = AbuseList::create();
        abuseList_->setVisible(false);
        bind<rt::DisplayObjectContainer>("container_abuse_list")->addChild(abuseList_);
        onClick(btnAbuse_, [this] {
            abuseList_->setVisible(!abuseList_->visible());
            if (abuseList_->visible()) {
                abuseList_->refreshList();
            }
        });
    } else {
        // With reports off the button and the list's container leave the display, and `abuseList_`
        // stays null, hence the null checks elsewhere.
        removeChild(btnAbuse_);
        removeChild(bind<rt::DisplayObject>("container_abuse_list"));
    }
    // The box begins closed: shield up, field unfocused, sliding to its hidden position until
    // `activate` is called.
    desactivate();
}

SmallChatbox::~SmallChatbox() {
    dispose();
}

std::shared_ptr<rt::MovieClip> SmallChatbox::emotionButton(const std::string& emotion) const {
    for (const auto& [name, button] : emotions_) {
        if (name == emotion) {
            return button;
        }
    }
    return nullptr;
}

void SmallChatbox::onStageChanged(rt::Stage* stage) {
    // Dropped before anything else, so a move to another stage leaves no key listener on the old
    // one.
    stageKeys_ = {};
    if (!stage) {
        giveBackTabNavigation();
        return;
    }
    if (disposed_) {
        return;
    }
    stageKeys_ = stage->on<rt::KeyboardEvent>(
        rt::KeyboardEvent::KEY_DOWN, [this](rt::KeyboardEvent& e) { onKeyDown(e.keyCode); }, false,
        0, this);
}

// The shield doubles as the closed flag: while it is visible, sending and focusing are both
// refused.
bool SmallChatbox::canSendMessage() const {
    return !shield_->visible() && !isCoolingDown_;
}

// The order matters. The placeholder goes first, while its text is still intact. Then the two
// typed characters backslash and r go as a pair: were single backslashes removed first, a stray
// "r" would remain at that spot.
std::string SmallChatbox::cleaned(std::string text) const {
    eraseFirst(text, defaultText_);
    eraseAll(text, "\\r");
    for (const char* bad : {"<", ">", "\\", "/"}) {
        eraseAll(text, bad);
    }
    text = Tools::trim(text);
    // A pasted or scripted text can pass the field's own limit: the message is cut to it.
    int maxChars = Config::getInt("SMALL_CHAT_MAX_CHARS");
    if (maxChars > 0) {
        // Decoded first so that the limit counts code points and the cut cannot fall inside a
        // multi-byte character. The second trim removes a space that the cut may have left at the
        // end.
        std::u32string chars = rt::Utf8::decode(text);
        if (chars.size() > static_cast<std::size_t>(maxChars)) {
            chars.resize(static_cast<std::size_t>(maxChars));
            text = Tools::trim(rt::Utf8::encode(chars));
        }
    }
    return text;
}

void SmallChatbox::sendMessage() {
    if (disposed_ || !canSendMessage()) {
        return;
    }
    std::string text = cleaned(txtInput_->text());
    // An untouched placeholder also ends up empty after cleaning, so pressing send on it does
    // nothing.
    if (text.empty()) {
        return;
    }
    sendText(text, true);
}

void SmallChatbox::sendText(const std::string& text, bool clearAfter) {
    onMessageSent.dispatch(text);
    // A listener may dispose of the box during the dispatch; going on would start tweens and a
    // timer on a closed view.
    if (disposed_) {
        return;
    }
    // Stops a fade still running on the field or button before the new one starts.
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(txtInput_.get()));
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(btnSend_.get()));
    rt::Tweener::to(time_, txtInput_, SLIDE_SECONDS, rt::prop::ALPHA, 0);
    rt::Tweener::to(time_, btnSend_, SLIDE_SECONDS, rt::prop::ALPHA, 0);
    isCoolingDown_ = true;
    txtInput_->setMouseEnabled(false);
    focusOut();
    // Cancels an earlier cool-down, so that one timer at most can end it.
    Updater::timer().clearEvent(cooldownEvent_);
    cooldownEvent_ = Updater::timer().addEventFromNow(
        Config::getNum("CHAT_COOLDOWN_TIME"),
        [this, clearAfter] {
            cooldownEvent_ = 0;
            txtInput_->setMouseEnabled(true);
            // Must come before `focusIn`, which refuses to act while `isCoolingDown_` is still
            // true.
            clear(clearAfter);
            if (!Device::isMobile()) {
                focusIn();
            }
        },
        time_);
}

void SmallChatbox::clear(bool clearText) {
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(txtInput_.get()));
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(btnSend_.get()));
    txtInput_->setAlpha(1);
    btnSend_->setAlpha(1);
    if (clearText) {
        txtInput_->setText("");
        // The placeholder returns only when the field is unfocused; a player who is in the field
        // finds it empty and can go on typing.
        if (!txtInput_->stage() || txtInput_->stage()->focus() != txtInput_) {
            onFieldFocusOut();
        }
    }
    isCoolingDown_ = false;
}

// Sends the typing notice at most once per `WRITE_COOLDOWN`: with 3000 ms, a key typed 1 second
// after a notice sends nothing, one typed after 3 seconds sends another. An empty field sends
// none.
void SmallChatbox::onTxtInputChanged() {
    if (disposed_ || !Config::getBoolean("DISP_WRITING") || txtInput_->text().empty() ||
        isWriteCoolingDown_) {
        return;
    }
    onMessageSent.dispatch(WRITING);
    isWriteCoolingDown_ = true;
    writeEvent_ = Updater::timer().addEventFromNow(
        WRITE_COOLDOWN,
        [this] {
            writeEvent_ = 0;
            isWriteCoolingDown_ = false;
        },
        time_);
}

void SmallChatbox::onKeyDown(std::uint32_t keyCode) {
    if (disposed_) {
        return;
    }
    // Tested first, so the send key wins if both settings hold the same code.
    if (Config::exists("CHAT_SEND_MESSAGE_KEYCODE") &&
        keyCode == static_cast<std::uint32_t>(Config::getInt("CHAT_SEND_MESSAGE_KEYCODE"))) {
        sendMessage();
    } else if (Config::exists("CHAT_FOCUS_KEYCODE") &&
               keyCode == static_cast<std::uint32_t>(Config::getInt("CHAT_FOCUS_KEYCODE"))) {
        focusIn();
        if (rt::Stage* s = stage()) {
            // The stage is remembered only if its tab navigation was on, so the box never switches
            // on what it did not switch off. The weak pointer does not keep the stage alive.
            if (s->tabNavigation()) {
                s->setTabNavigation(false);
                tabOffStage_ = s->weak_from_this();
            }
        }
    }
}

void SmallChatbox::giveBackTabNavigation() {
    // The tab key is the whole application's: the box hands it back when it goes.
    if (auto s = std::dynamic_pointer_cast<rt::Stage>(tabOffStage_.lock())) {
        s->setTabNavigation(true);
    }
    tabOffStage_.reset();
}

void SmallChatbox::focusIn() {
    if (disposed_ || !canSendMessage()) {
        return;
    }
    if (rt::Stage* s = stage()) {
        s->setFocus(txtInput_);
    }
    bg_->gotoAndStop(2);
}

// Clears the stage's focus only if this field holds it, leaving another object's focus alone.
void SmallChatbox::focusOut() {
    if (rt::Stage* s = stage(); s && s->focus() == txtInput_) {
        s->setFocus(nullptr);
    }
    KeyboardManager::stop(txtInput_);
    bg_->gotoAndStop(1);
}

void SmallChatbox::removePlaceholder() {
    std::string text = txtInput_->text();
    if (!defaultText_.empty() && text.find(defaultText_) != std::string::npos) {
        eraseFirst(text, defaultText_);
        txtInput_->setText(text);
    }
}

void SmallChatbox::onFieldFocusIn() {
    // The field can gain focus while sending is refused; the background then keeps its resting
    // frame.
    if (canSendMessage()) {
        bg_->gotoAndStop(2);
    }
    removePlaceholder();
}

void SmallChatbox::onFieldFocusOut() {
    bg_->gotoAndStop(1);
    // A field with nothing but spaces counts as empty and gets the placeholder back.
    if (Tools::trim(txtInput_->text()).empty()) {
        txtInput_->setText(defaultText_);
    }
}

void SmallChatbox::onFieldPressed(bool ctrl) {
    removePlaceholder();
    // A press with Ctrl toggles the history, where it is enabled.
    if (chatHistoryEnabled_ && ctrl) {
        if (clipHistory_->visible()) {
            hideHistory();
        } else {
            showHistory();
        }
    }
}

void SmallChatbox::onMessageReceived(const std::string& message, bool hasSender, bool mine,
                                     const std::string& pseudo, const std::string& type) {
    if (disposed_ || !chatHistoryEnabled_) {
        return;
    }
    showHistory();
    std::string kind = type.empty() ? "NORMAL" : type;
    // Only ordinary messages from a known player are listed. The bracket test leaves out emotion
    // tags and the typing notice, and also any text a player begins with "[".
    if (kind != "NORMAL" || !clipHistory_->visible() || !hasSender || message.empty() ||
        message[0] == '[') {
        return;
    }
    // The players' own words are shown as they typed them, never read as markup.
    std::string line = rt::HtmlText::escape(pseudo) + ": " + rt::HtmlText::escape(message);
    if (mine) {
        line = "<font color=\"" + hex(HISTORY_MINE_COLOUR) + "\">" + line + "</font>";
    }
    std::string html = txtHistory_->htmlText();
    // The whole markup is set again with the new line at its end; the first line gets no break
    // before it.
    txtHistory_->setHtmlText(html.empty() ? line : html + "<br>" + line);
    txtHistory_->setScrollV(txtHistory_->maxScrollV());
}

void SmallChatbox::showHistory() {
    if (chatHistoryEnabled_) {
        clipHistory_->setVisible(true);
    }
}

void SmallChatbox::hideHistory() {
    clipHistory_->setVisible(false);
}

void SmallChatbox::activate() {
    Log::info("[SmallChatbox::activate]");
    // While chat is disabled the box stays closed, whoever asks for it.
    if (disposed_ || chatDisabled_) {
        return;
    }
    shield_->setVisible(false);
    setVisible(true);
    slideTo(0, false);
    showHistory();
}

void SmallChatbox::desactivate() {
    Log::info("[SmallChatbox::desactivate]");
    if (disposed_) {
        return;
    }
    shield_->setVisible(true);
    hideHistory();
    if (abuseList_) {
        abuseList_->setVisible(false);
    }
    focusOut();
    // The box turns invisible only when the slide has ended, so the movement can be seen. Sending
    // is already refused from the moment the shield went up.
    slideTo(HIDDEN_Y, true);
}

void SmallChatbox::slideTo(double targetY, bool hideAtEnd) {
    auto self = std::static_pointer_cast<SmallChatbox>(shared_from_this());
    // Stops the slide in progress first, so the end of a closing slide cannot hide a box that has
    // been reopened meanwhile.
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
    rt::Tweener::to(time_, self, SLIDE_SECONDS, rt::prop::Y, targetY).onComplete([this, hideAtEnd] {
        if (hideAtEnd) {
            setVisible(false);
        }
    });
}

// Can be called more than once; the destructor calls it too. The flag is set first, so handlers
// that check it do nothing from then on.
void SmallChatbox::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    time_.end();
    onMessageSent.removeAll();
    listeners_.clear();
    stageKeys_ = {};
    KeyboardManager::stop(txtInput_);
    KeyboardManager::remove(txtInput_);
    cooldownEvent_ = writeEvent_ = 0;
    if (abuseList_) {
        abuseList_->dispose();
    }
    // Needed here as well as on leaving the stage, since the box can be disposed of while still
    // displayed.
    giveBackTabNavigation();
}

}  // namespace velto
