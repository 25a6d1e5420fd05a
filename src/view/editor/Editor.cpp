/*
 * Runs the avatar editing screen over a 3D scene that the host passes in. show() puts the scene's
 * display into this clip, loads the player's stored look and takes a JSON snapshot of it. Edits
 * then go straight to the scene's current avatar, and updateIcons() brings icons, skin cursor and
 * picture back in line with it. exit() compares the current JSON with the snapshot and asks about
 * saving when they differ, and a successful save moves the snapshot forward. hide() fades the clip
 * out, and hideComplete() gives the scene back to the home screen once the fade ends. Callbacks
 * that need the editor hold weak pointers, so a late reply, tween or popup does nothing once the
 * editor is gone.
 */
#include "view/editor/Editor.h"

#include <algorithm>
#include <cmath>

#include "avatar3D/A3DAnimationController.h"
#include "avatar3D/A3DAnimationPlay.h"
#include "avatar3D/A3DArt.h"
#include "avatar3D/A3DFeature.h"
#include "avatar3D/A3DStyle.h"
#include "avatar3D/ItemView.h"
#include "avatar3D/ItemsManager.h"
#include "classes/Player.h"
#include "classes/popup/PopupManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "platform/display/TextEvent.h"
#include "platform/display/TweenProps.h"
#include "platform/text/TextField.h"
#include "platform/tween/Easing.h"
#include "platform/tween/Tweener.h"
#include "remoting/ServiceManager.h"
#include "remoting/events/RemoteEvent.h"
#include "utils/AppInfo.h"
#include "utils/BackKeyStack.h"
#include "utils/BitmapObject.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "view/AvatarPicture.h"
#include "view/AvatarPictureUrl.h"
#include "view/IPictureUpload.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupSavePseudo.h"
#include "view/popup/PopupYesNo.h"

namespace velto {

namespace {

// Features the debug panel offers for stepping through art. updateDebug() leaves out a name that
// the current avatar's style does not have.
const char* const DEBUG_FEATURES[] = {"body_tops",      "body_pants",   "body_shoes", "face_beard",
                                      "beards_color",   "face_eyes",    "face_nose",  "face_mouth",
                                      "glasses_object", "hairs_object", "hairs_color"};
const char* const EMOTIONS[] = {"VERY_HAPPY", "HAPPY", "NORMAL", "ANGRY", "SAD"};

// The part after "event:" is what the LINK event delivers as text, so onDebugLink() sees the event
// name without the prefix. The label goes in as raw HTML, which is why callers write arrows as
// entities.
std::string link(const std::string& event, const std::string& label) {
    return "<a href=\"event:" + event + "\">" + label + "</a>";
}

// Splits the two rendering modes: at high quality the scene renders continuously and plays the
// "wait" animation, otherwise a picture is drawn on request, so a change has to be followed by an
// explicit render.
bool highQuality() {
    return Device::quality == Device::QUALITY_HIGH;
}

}  // namespace

// Construction takes two steps because build() calls shared_from_this(), which works only once a
// shared_ptr owns the object. The constructor therefore does no more than bind children.
std::shared_ptr<Editor> Editor::create(std::shared_ptr<IEditorScene> scene, Home home) {
    auto editor = std::shared_ptr<Editor>(new Editor(std::move(scene), std::move(home)));
    editor->build();
    return editor;
}

Editor::Editor(std::shared_ptr<IEditorScene> scene, Home home)
    : SymbolClip("mcEditor"), scene_(std::move(scene)), home_(std::move(home)) {
    btnReset_ = bind<rt::MovieClip>("btnReset");
    btnSave_ = bind<rt::MovieClip>("btnSave");
    btnExit_ = bind<rt::MovieClip>("btnExit");
    btnLockHead_ = bind<rt::MovieClip>("btnLockHead");
    btnLockBody_ = bind<rt::MovieClip>("btnLockBody");
    btnLockLegs_ = bind<rt::MovieClip>("btnLockLegs");
    btnM_ = bind<rt::MovieClip>("btnM");
    btnF_ = bind<rt::MovieClip>("btnF");
    btnDanse_ = bind<rt::MovieClip>("btnDanse");
    btnChangePseudo_ = bind<rt::MovieClip>("btnChangePseudo");
    colorPicker_ = bind<rt::MovieClip>("colorPicker");
    cursor_ = bind<rt::MovieClip>("colorPicker.cursor");
    cursorColorBox_ = bind<rt::MovieClip>("colorPicker.cursor.colorBox");
    colorBox_ = bind<rt::MovieClip>("colorPicker.colorBox");
    containerAvatar_ = bind<rt::MovieClip>("container_avatar");
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtPseudo_ = bind<rt::TextField>("txtPseudo");
    txtDebug_ = bind<rt::TextField>("txtDebug");
}

// dispose() runs here as well, so it must not call shared_from_this(): no shared_ptr owns the
// object any more at this point.
Editor::~Editor() {
    dispose();
}

// Wires the buttons, the skin cursor and the debug links once, leaving the clip hidden until
// show(). Listeners that belong to a single opening, such as the click on the avatar, are added in
// show() instead.
void Editor::build() {
    setVisible(false);
    std::weak_ptr<Editor> weak = std::static_pointer_cast<Editor>(shared_from_this());
    // The listener captures a weak pointer because the editor owns the button and the button owns
    // the listener; a shared pointer here would close the circle and keep the editor alive for
    // good.
    auto on = [weak](const std::shared_ptr<rt::MovieClip>& button, const std::string& label,
                     std::function<void(Editor&)> action, bool center = false) {
        Tools::setAsButton(button, label, true, center);
        button->addEventListener(rt::MouseEvent::CLICK, [weak, action](rt::Event&) {
            if (auto self = weak.lock()) {
                action(*self);
            }
        });
    };
    on(btnReset_, "EDITOR_RESET_LABEL", [](Editor& e) { e.resetAvatar(); });
    on(btnSave_, "EDITOR_SAVE_LABEL", [](Editor& e) { e.saveAvatar(); });
    on(btnExit_, "", [](Editor& e) { e.exit(); });
    // The three part buttons reroll the part they stand for and lock the other two.
    on(btnLockHead_, "", [](Editor& e) { e.reroll(true, false, false); });
    on(btnLockBody_, "", [](Editor& e) { e.reroll(false, true, false); });
    on(btnLockLegs_, "", [](Editor& e) { e.reroll(false, false, true); });
    on(btnM_, "EDITOR_MAN", [](Editor& e) { e.onSwitchSex("M"); });
    on(btnF_, "EDITOR_WOMAN", [](Editor& e) { e.onSwitchSex("F"); });
    on(btnDanse_, "EDITOR_DANSE_LABEL", [](Editor& e) { e.dance(); });
    on(
        btnChangePseudo_, "CHANGE_PSEUDO_LABEL", [](Editor& e) { e.changePseudo(); }, true);
    btnDanse_->setVisible(Device::isDesktop() &&
                          (Config::getBoolean("ENABLE_EDITOR_DANSE") || Config::DEBUG()));

    cursor_->setButtonMode(true);
    cursor_->setMouseChildren(false);
    colorBox_->setVisible(false);
    cursorDown_ =
        cursor_->on<rt::MouseEvent>(rt::MouseEvent::MOUSE_DOWN, [weak](rt::MouseEvent& e) {
            if (auto self = weak.lock()) {
                self->startDrag(e.stageX);
            }
        });
    cursorUp_ = cursor_->addEventListener(rt::MouseEvent::MOUSE_UP, [weak](rt::Event&) {
        if (auto self = weak.lock()) {
            self->stopDrag();
        }
    });
    cursorOut_ = cursor_->addEventListener(rt::MouseEvent::ROLL_OUT, [weak](rt::Event&) {
        if (auto self = weak.lock()) {
            self->stopDrag();
        }
    });
    if (Config::DEBUG()) {
        debugLink_ = txtDebug_->on<rt::TextEvent>(rt::TextEvent::LINK, [weak](rt::TextEvent& e) {
            if (auto self = weak.lock()) {
                self->onDebugLink(e.text);
            }
        });
    }
    Tools::setText(txtTitle_, std::string("EDITOR_TITLE"));
    BitmapObject::toBitmap(txtTitle_);
}

// Serves both as the text sent to the server and as the value exit() compares. Without an avatar
// it is an empty string.
std::string Editor::currentJson() const {
    auto a = avatar();
    return a ? a->currentProps().toString() : std::string();
}

// Maps a cursor position to a skin index, one index per 4 pixels. Positions outside the track are
// clamped first, so the index stays in range: SKIN_MIN_X + 9 gives floor(9 / 4) = 2, and anything
// left of SKIN_MIN_X gives 0.
int Editor::skinAt(double x) {
    x = std::clamp(x, SKIN_MIN_X, SKIN_MAX_X);
    return static_cast<int>(std::floor((x - SKIN_MIN_X) / 4));
}

// Inverse of skinAt() for the left edge of a step: index 2 gives SKIN_MIN_X + 8, which skinAt()
// turns back into 2. A cursor left at + 9 by a drag moves to + 8 on the next updateIcons().
double Editor::cursorXOf(int skin) {
    return SKIN_MIN_X + 4.0 * skin;
}

// Opens the editor on the player's stored look. If the scene has no avatar yet, it returns before
// changing anything, so the clip stays hidden and open_ stays as it was.
void Editor::show() {
    if (!scene_ || !avatar()) {
        Log::warning("[Editor::show] the avatar scene is not ready");
        return;
    }
    TrackerAPI::trackPageview("editor", "open");
    isAvatarSaved_ = false;
    open_ = true;
    setVisible(true);
    // A fade-out from hide() may still be running. Left alone, its completion would call
    // hideComplete() and hide the editor that has just been reopened.
    rt::Tweener::killTweensOf(this);
    setAlpha(0);
    rt::Tweener::to(time_, std::static_pointer_cast<Editor>(shared_from_this()), 0.5,
                    rt::prop::ALPHA, 1.0);
    // The part buttons slide in one after another, starting at 0.2, 0.3 and 0.4 seconds.
    double delay = 0.2;
    for (const auto& b : {btnLockHead_, btnLockBody_, btnLockLegs_}) {
        rt::Tweener::killTweensOf(b.get());
        b->setX(PART_OUT_X);
        rt::Tweener::to(time_, b, 0.3, rt::prop::X, PART_IN_X)
            .delay(delay)
            .ease(&rt::Easing::easeOutBack);
        delay += 0.1;
    }
    txtDebug_->setVisible(Config::DEBUG());
    if (home_.showButtons) {
        home_.showButtons(false);
    }
    if (home_.showAvatar) {
        home_.showAvatar(false);
    }
    scene_->reset();
    auto view = scene_->display();
    containerAvatar_->addChild(view);
    view->setVisible(true);
    // Shifts the view by half its size so that its middle lies on the container's origin.
    view->setX(-scene_->viewWidth() / 2);
    view->setY(-scene_->viewHeight() / 2);
    for (const char* sex : {"F", "M"}) {
        if (auto model = scene_->model(sex)) {
            model->randomize("editor", -1);
        }
    }
    const auto& me = Player::me();
    // With no player, or a player without a stored look, the scene receives an empty string.
    scene_->initAvatarBeforeRender(me ? me->avatarProps.value_or("") : "", 0, -50);
    auto a = avatar();
    a->setEmotion("HAPPY");
    a->animController()->stopAll();
    txtPseudo_->setText(me ? me->pseudo() : "");
    if (a->sexLetter() == "F") {
        scene_->moveAvatarY(-10);
    }
    // Continuous rendering is needed for the looping animation to be seen. The other branch starts
    // no animation and just draws the pose.
    if (highQuality()) {
        a->animController()->play("wait", true);
        scene_->singleRender();
        scene_->setContinuousRendering(true);
    } else {
        scene_->doubleRender();
    }
    // Taken after the stored look is loaded and the emotion set, so that differences found by
    // exit() come from edits made since opening. An earlier snapshot could report a change the
    // player did not make.
    initProps_ = currentJson();
    updateSexButtons();
    std::weak_ptr<Editor> weak = std::static_pointer_cast<Editor>(shared_from_this());
    viewClick_ = view->addEventListener(rt::MouseEvent::CLICK, [weak](rt::Event&) {
        if (auto self = weak.lock()) {
            self->spin();
        }
    });
    if (auto sprite = std::dynamic_pointer_cast<rt::Sprite>(view)) {
        sprite->setButtonMode(true);
    }
    updateIcons();
    // Registered under both an id and an owner: hide() removes the entry by "editor", dispose()
    // removes it by this pointer.
    BackKeyStack::add(
        [weak](const rt::Value&) {
            if (auto self = weak.lock()) {
                self->exit();
            }
        },
        true, "editor", this);
}

// The button of the current sex shows as active and ignores the mouse, so just the other one can
// be pressed. With no avatar, male is false and btnF_ is the active one.
void Editor::updateSexButtons() {
    bool male = avatar() && avatar()->sexLetter() == "M";
    btnM_->gotoAndStop(male ? "ACTIVE" : "OUT");
    btnF_->gotoAndStop(male ? "OUT" : "ACTIVE");
    btnM_->setMouseEnabled(!male);
    btnF_->setMouseEnabled(male);
}

void Editor::onSwitchSex(const std::string& sex) {
    auto a = avatar();
    if (!a || a->sexLetter() == sex) {
        return;
    }
    scene_->switchTo(sex);
    // Read again because the pointer fetched above may still refer to the model being left.
    a = avatar();
    a->animController()->stopAll();
    if (highQuality()) {
        a->animController()->play("wait", true);
    }
    a->hideShadow();
    a->style()->update();
    // The spin tween moves the spinner sprite, so that is the target to kill. Its completion
    // handler then does not run, so the flag and the angle are reset by hand; otherwise spin()
    // would go on refusing clicks.
    rt::Tweener::killTweensOf(&spinner());
    spinning_ = false;
    scene_->setRotationY(0);
    scene_->singleRender();
    updateIcons();
    updateSexButtons();
}

// An argument of true means "change this part", so each lock is the opposite: reroll(true, false,
// false) gives headLocked = false and the other two true. The flags keep these values after the
// call.
void Editor::reroll(bool head, bool body, bool legs) {
    headLocked = !head;
    bodyLocked = !body;
    legsLocked = !legs;
    randomAvatar();
}

// Passes the current sex and skin to the scene along with the request, then refreshes the icons
// and the picture through updateIcons().
void Editor::randomAvatar() {
    auto a = avatar();
    if (!a) {
        return;
    }
    scene_->randomizeAvatar(a->sexLetter(), a->currentProps().skin(), "editor");
    updateIcons();
}

// Goes back to the look stored on the player, not to the one from opening time: after a successful
// save, that is the saved look. The stored sex may differ from the edited one, hence the update of
// the sex buttons.
void Editor::resetAvatar() {
    const auto& me = Player::me();
    scene_->initAvatarBeforeRender(me ? me->avatarProps.value_or("") : "", 0, -50);
    updateSexButtons();
    updateIcons();
}

// Works as a toggle: if the first current play is the dance, the avatar goes back to "wait",
// otherwise it starts dancing.
void Editor::dance() {
    auto a = avatar();
    if (!a) {
        return;
    }
    a->setEmotion("HAPPY");
    auto controller = a->animController();
    const auto& plays = controller->currentPlays();
    // Decided before stopAll(), because plays refers to the controller's own list, which stopping
    // may change.
    bool dancing = !plays.empty() && plays.front()->name() == "danse_epaule";
    controller->stopAll(500);
    if (dancing) {
        controller->play("wait", true, 1, 500);
    } else {
        controller->play("danse_epaule", true, 1.25, 500);
    }
}

// A sprite that is not put on the display list; its x serves as the number the tween animates,
// here the rotation angle. It is created on first use.
rt::Sprite& Editor::spinner() {
    if (!spinner_) {
        spinner_ = rt::Sprite::create();
    }
    return *spinner_;
}

// Turns the avatar once around, with the angle running from 360 down to 0. A click is ignored
// during a spin, and also while the scene stands at another angle, for instance after a debug
// rotation.
void Editor::spin() {
    if (spinning_ || scene_->rotationY() != 0) {
        return;
    }
    spinning_ = true;
    // Called for its side effect: it makes sure spinner_ exists before the lines below use the
    // pointer directly.
    spinner();
    spinner_->setX(360);
    scene_->setRotationY(360);
    std::weak_ptr<Editor> weak = std::static_pointer_cast<Editor>(shared_from_this());
    auto apply = [weak] {
        if (auto self = weak.lock()) {
            self->scene_->setRotationY(self->spinner_->x());
        }
    };
    auto done = [weak] {
        if (auto self = weak.lock()) {
            self->spinning_ = false;
            self->scene_->setRotationY(0);
        }
    };
    if (highQuality()) {
        rt::Tweener::to(time_, spinner_, 3, rt::prop::X, 0.0)
            .ease(&rt::Easing::easeInOutQuad)
            .onUpdate(apply)
            .onComplete(done);
        return;
    }
    // Without continuous rendering, the turn is shown as six stills, 500 ms apart. The linear
    // tween spaces them evenly: at 500 ms the angle is about 298. The tween ends at 2900 ms, so
    // the last still, at 3000 ms, shows the avatar at rest at 0.
    rt::Tweener::to(time_, spinner_, 2.9, rt::prop::X, 0.0)
        .ease(&rt::Easing::linear)
        .onUpdate(apply)
        .onComplete(done);
    for (int i = 1; i <= 6; ++i) {
        Updater::timer().addEventFromNow(
            500.0 * i,
            [weak] {
                if (auto self = weak.lock()) {
                    self->scene_->doubleRender();
                }
            },
            time_);
    }
}

// Keeps the distance between pointer and cursor so the cursor does not jump to the pointer: with
// the cursor at 50 and a press at 53 the offset is 3, and a pointer later at 63 puts the cursor at
// 60.
void Editor::startDrag(double stageX) {
    dragging_ = true;
    rt::Point local = colorPicker_->globalToLocal({stageX, 0});
    dragOffset_ = local.x - cursor_->x();
    if (Device::isMobile()) {
        colorBox_->setVisible(true);
    }
    std::weak_ptr<Editor> weak = std::static_pointer_cast<Editor>(shared_from_this());
    dragFrame_ = Updater::addListener(
        [weak] {
            if (auto self = weak.lock()) {
                self->onDragFrame();
            }
        },
        this);
    // Catches a release that happens away from the cursor, which the cursor's own MOUSE_UP
    // listener would not get.
    if (auto* s = stage()) {
        stageUp_ = s->addEventListener(rt::MouseEvent::MOUSE_UP, [weak](rt::Event&) {
            if (auto self = weak.lock()) {
                self->stopDrag();
            }
        });
    }
}

// Follows the pointer along the track and tints both colour boxes. Desktop also applies the skin
// to the avatar while dragging; elsewhere the avatar waits for stopDrag().
void Editor::onDragFrame() {
    if (!dragging_) {
        return;
    }
    if (auto* s = stage()) {
        rt::Point local = colorPicker_->globalToLocal({s->mouseX(), 0});
        cursor_->setX(std::clamp(local.x - dragOffset_, SKIN_MIN_X, SKIN_MAX_X));
    }
    int skin = skinAt(cursor_->x());
    auto a = avatar();
    if (!a) {
        return;
    }
    if (Device::isDesktop()) {
        a->setSkin(skin);
    }
    std::uint32_t colour = a->getColorAt(skin);
    // The mask keeps the low 24 bits, the red, green and blue of the colour.
    colorBox_->setColorTransform(rt::ColorTransform::tint((colour)&0xffffffu));
    cursorColorBox_->setColorTransform(rt::ColorTransform::tint((colour)&0xffffffu));
    colorBox_->setX(cursor_->x());
}

// One release can arrive through the cursor, the stage and a roll-out; the first call ends the
// drag and later ones return at the check.
void Editor::stopDrag() {
    if (!dragging_) {
        return;
    }
    // Takes in the last pointer position. It must come before dragging_ is cleared, since
    // onDragFrame() does nothing without that flag.
    onDragFrame();
    dragging_ = false;
    dragFrame_ = {};
    stageUp_ = {};
    if (auto a = avatar()) {
        a->setSkin(skinAt(cursor_->x()));
    }
    scene_->singleRender();
    colorBox_->setVisible(false);
}

// Looks up the icon step by step: feature, current art, item, view. A null at any step carries
// through to the end, and since the container is emptied first, the button is then left without an
// icon rather than with the previous one.
void Editor::updatePartIcon(const std::shared_ptr<rt::MovieClip>& button,
                            const std::string& feature) {
    auto container = button->findChild<rt::MovieClip>("container_icon");
    container->removeChildren();
    auto f = avatar() ? avatar()->style()->getFeatureByName(feature) : nullptr;
    auto art = f ? f->currentArt() : nullptr;
    auto item = art ? ItemsManager::getItemById(art->itemId()) : nullptr;
    auto view = item ? ItemsManager::getItemView(item->name) : nullptr;
    if (!view) {
        Log::info("[Editor::updateIcons] no icon for", art ? art->itemId() : feature);
        return;
    }
    Tools::scaleAndCenter(view.get(), 60, 60);
    container->addChild(view);
}

// Common refresh after a change of look: part icons, cursor position and colour, one render and
// the debug panel. Methods that alter the avatar can rely on it for the redraw.
void Editor::updateIcons() {
    auto a = avatar();
    if (!a) {
        return;
    }
    updatePartIcon(btnLockHead_, "face_object");
    updatePartIcon(btnLockBody_, "body_tops");
    updatePartIcon(btnLockLegs_, "body_pants");
    int skin = a->currentProps().skin();
    cursor_->setX(cursorXOf(skin));
    cursorColorBox_->setColorTransform(rt::ColorTransform::tint((a->getSkinColor()) & 0xffffffu));
    scene_->singleRender();
    updateDebug();
}

void Editor::changePseudo() {
    std::weak_ptr<Editor> weak = std::static_pointer_cast<Editor>(shared_from_this());
    // The name is read from the player again when the popup reports back, whatever its result.
    PopupManager::show(PopupSavePseudo::create(), "popup_save_pseudo", [weak](const PopupResult&) {
        if (auto self = weak.lock()) {
            self->txtPseudo_->setText(Player::me() ? Player::me()->pseudo() : "");
        }
    });
}

// The server's answer decides: "saved" shows only for a stored avatar, and a refused or lost
// save keeps the edit on the model and as the change to save on leaving.
void Editor::saveAvatar() {
    const auto& me = Player::me();
    // An id of 0 is treated like having no player, and saving_ keeps a second click from sending
    // another request before the first is answered.
    if (!me || me->AMFUserId == 0 || saving_) {
        return;
    }
    // Copied into both reply handlers, so the reply records exactly what was sent. If the player
    // edits further while waiting, the new state differs from this text and exit() still asks
    // about saving.
    std::string json = currentJson();
    saving_ = true;
    std::weak_ptr<Editor> weak = std::static_pointer_cast<Editor>(shared_from_this());
    ServiceManager::call(
        "QBELL_SVC.saveAvatar", {me->AMFUserId, json},
        [weak, json](const RemoteEvent& e) {
            if (auto self = weak.lock()) {
                // A boolean reply is taken as it is; for other replies, null means failure and a
                // value of another type means success.
                self->onSaveReply(e.data().isBoolean() ? e.data().toBoolean() : !e.data().isNull(),
                                  json);
            }
        },
        [weak, json](const RemoteEvent&) {
            if (auto self = weak.lock()) {
                self->onSaveReply(false, json);
            }
        },
        rt::Value::object({{"maxRetry", 2}, {"noFlashError", true}}));
    TrackerAPI::trackPageview("editor", "clickSave");
}

// Ends a save on success and failure alike. Clearing saving_ first lets the player try again; the
// stored look and the snapshot change only on success.
void Editor::onSaveReply(bool ok, const std::string& json) {
    saving_ = false;
    const auto& me = Player::me();
    if (ok && me) {
        me->avatarProps = json;
        initProps_ = json;
        // Read by hideComplete(), which then has the home screen reload the avatar.
        isAvatarSaved_ = true;
        me->savePics =
            std::vector<std::string>{AvatarPictureUrl::WAIT, AvatarPictureUrl::EMOTION_HAPPY,
                                     AvatarPictureUrl::EMOTION_ANGRY};
        AvatarPicture::dispose(me->AMFUserId);
    }
    PopupManager::show(
        PopupMessage::create(Texts::get(ok ? "EDITOR_SAVED_MESSAGE" : "EDITOR_SAVE_FAILED_MESSAGE"),
                             ""),
        ok ? "popup_avatar_saved" : "popup_avatar_not_saved");
    saved.dispatch(ok);
}

// Shared by the exit button and the back key. The check on open_ makes it do nothing during the
// fade-out. An unchanged avatar closes at once, without a question.
void Editor::exit() {
    if (!open_) {
        return;
    }
    if (currentJson() == initProps_) {
        hide();
        return;
    }
    std::weak_ptr<Editor> weak = std::static_pointer_cast<Editor>(shared_from_this());
    PopupManager::add(
        PopupYesNo::create(Texts::get("EDITOR_SAVE_AND_EXIT_MESSAGE"), "", "YES", "NO"),
        "save_avatar", [weak](const PopupResult& result) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // A result without a first value falls back to NO, so the popup closing without an
            // answer does not save.
            bool yes = result.get(0, rt::Value(PopupYesNo::NO)).toString() == PopupYesNo::YES;
            if (yes) {
                // saveAvatar() takes its JSON before it returns, so the reload in close() does not
                // alter what is sent.
                self->saveAvatar();
            }
            self->close();
        });
}

// Loads the player's stored look into the scene again before hiding, so edits that are not part of
// it do not stay on the model.
void Editor::close() {
    const auto& me = Player::me();
    scene_->loadAvatar(me ? me->avatarProps.value_or("") : "");
    hide();
}

// Starts the closing animation and ends input at once; the rest waits for hideComplete(). open_ is
// cleared first, so a repeated call returns early.
void Editor::hide() {
    if (!open_) {
        return;
    }
    open_ = false;
    rt::Tweener::killTweensOf(this);
    std::weak_ptr<Editor> weak = std::static_pointer_cast<Editor>(shared_from_this());
    rt::Tweener::to(time_, weak, 0.5, rt::prop::ALPHA, 0.0)
        .ease(&rt::Easing::easeInExpo)
        .onComplete([weak] {
            if (auto self = weak.lock()) {
                self->hideComplete();
            }
        });
    // Starts at 0, 0.1 and 0.2 seconds and lasts 0.3 each, so the last button leaves at 0.5
    // seconds, together with the end of the fade.
    double delay = 0;
    for (const auto& b : {btnLockHead_, btnLockBody_, btnLockLegs_}) {
        rt::Tweener::killTweensOf(b.get());
        b->setX(PART_IN_X);
        rt::Tweener::to(time_, b, 0.3, rt::prop::X, PART_OUT_X)
            .delay(delay)
            .ease(&rt::Easing::easeInBack);
        delay += 0.1;
    }
    // The display belongs to the scene and outlives this opening, so the click handler and the
    // hand cursor are taken off here; show() puts them on again.
    viewClick_ = {};
    if (auto sprite = std::dynamic_pointer_cast<rt::Sprite>(scene_->display())) {
        sprite->setButtonMode(false);
    }
    // Drops a drag in progress without applying its skin, unlike stopDrag().
    dragging_ = false;
    dragFrame_ = {};
    stageUp_ = {};
    BackKeyStack::removeById("editor");
}

// Runs after the fade so the home screen does not reappear while the editor is still visible. The
// home callbacks are optional and are tested before use.
void Editor::hideComplete() {
    setVisible(false);
    if (home_.showButtons) {
        home_.showButtons(true);
    }
    scene_->reset();
    if (home_.showAvatar) {
        home_.showAvatar(true);
    }
    if (avatar() && avatar()->sexLetter() == "F") {
        scene_->moveAvatarY(-10);
    }
    if (isAvatarSaved_ && home_.loadMyAvatar) {
        home_.loadMyAvatar();
    }
}

// Rebuilds the whole panel text on each call. Link names have the form action-argument, such as
// "prev-body_tops", and must match what onDebugLink() tests for.
void Editor::updateDebug() {
    if (!Config::DEBUG()) {
        return;
    }
    std::string dashes = "------------------------";
    if (!debugExpanded_) {
        txtDebug_->setWidth(200);
        txtDebug_->setHtmlText(dashes + "<br/>" + link("show", "DEBUG"));
        return;
    }
    txtDebug_->setWidth(300);
    std::string html = dashes + " " + link("hide", "FERMER") + "<br/>";
    auto a = avatar();
    for (const char* name : DEBUG_FEATURES) {
        if (a && a->style()->getFeatureByName(name)) {
            html += link(std::string("prev-") + name, "&lt;&lt;&lt;") + " " + name + " " +
                    link(std::string("next-") + name, "&gt;&gt;&gt;") + "<br/>";
        }
    }
    html += "ANIMATIONS<br/>";
    if (a) {
        for (const auto& anim : a->animController()->animations()) {
            const std::string& n = anim->name();
            html += link("fprev-" + n, "&lt;&lt;&lt;") + " " + link("anim-" + n, n) + " " +
                    link("fnext-" + n, "&gt;&gt;&gt;") + "<br/>";
        }
    }
    html += "EMOTIONS<br/>";
    for (const char* e : EMOTIONS) {
        html += link(std::string("emot-") + e, e) + " ";
    }
    html += "<br/>DIVERS<br/>" + link("rotate-left", "&lt;&lt;&lt;") + " ROTATION " +
            link("rotate-right", "&gt;&gt;&gt;") + "<br/>" + link("zoom-less", "---") + " ZOOM " +
            link("zoom-more", "+++") + "<br/>" + link("save", "--&gt; PREVIEW");
    txtDebug_->setHtmlText(html);
}

void Editor::onDebugLink(const std::string& event) {
    // Handled before the avatar check, so the panel can be folded and unfolded without an avatar.
    if (event == "show" || event == "hide") {
        debugExpanded_ = event == "show";
        updateDebug();
        return;
    }
    auto a = avatar();
    if (!a) {
        return;
    }
    // Splits at the first dash only: "anim-a-b" gives the action "anim" and the argument "a-b".
    // Without a dash the whole text is the action and the argument is empty.
    auto dash = event.find('-');
    std::string action = event.substr(0, dash);
    std::string arg = dash == std::string::npos ? "" : event.substr(dash + 1);
    auto controller = a->animController();
    if (action == "prev" || action == "next") {
        if (auto f = a->style()->getFeatureByName(arg)) {
            action == "prev" ? f->prevArt() : f->nextArt();
            a->style()->update();
        }
    } else if (event == "rotate-left" || event == "rotate-right") {
        scene_->setRotationY(scene_->rotationY() + (event == "rotate-left" ? 10 : -10));
    } else if (event == "zoom-more" || event == "zoom-less") {
        scene_->zoom(event == "zoom-more" ? 10 : -10);
    } else if (action == "anim") {
        controller->stopAll();
        controller->play(arg, true);
    } else if (action == "fnext" || action == "fprev") {
        const auto& plays = controller->currentPlays();
        // The first click on a frame arrow for an animation that is not the current one starts it
        // at speed 0; stepping begins with the next click.
        if (plays.empty() || plays.front()->name() != arg) {
            controller->stopAll();
            controller->play(arg, true, 0);
        } else {
            const auto& play = plays.front();
            play->setSpeed(0);
            // Steps wrap around: with 40 frames, going forward from 40 gives 41 and then 1, going
            // back from 1 gives 0 and then 40. The lower bound of 1 keeps the target a valid frame
            // when the total is 0.
            int total = std::max(1, play->totalFrames());
            double frame = play->currentFrame() + (action == "fnext" ? 1 : -1);
            if (frame > total) {
                frame = 1;
            } else if (frame < 1) {
                frame = total;
            }
            play->setFrame(frame);
        }
    }
    updateIcons();
    if (action == "emot") {
        a->setEmotion(arg);
    } else if (event == "save") {
        sendPreview();
    }
}

void Editor::sendPreview() {
    ++previews_;
    // A copy, because the upload callback runs later, when previews_ may already have moved on.
    // The number names the picture, so "image3" in the upload has to match "/image3.png" in the
    // link.
    int count = previews_;
    // The rectangle spans -200 to 200 across and -500 to 500 down, centred on the display's
    // origin.
    auto shot = Tools::takeScreenShot(scene_->display(), rt::Rect{-200, -500, 400, 1000});
    std::weak_ptr<Editor> weak = std::static_pointer_cast<Editor>(shared_from_this());
    PictureUpload::get().send(
        shot, "avatardebug", "image" + std::to_string(count), 100, 1, [count](bool ok) {
            const auto& me = Player::me();
            std::string url = AvatarPictureUrl::base() + "/images/previews/avatardebug/user" +
                              std::to_string(me ? me->AMFUserId : 0) + "/image" +
                              std::to_string(count) + ".png";
            PopupManager::show(
                PopupMessage::create(ok ? "<a href=\"" + url +
                                              "\" target=\"_blank\">Cliquer ici pour voir "
                                              "l'image</a>"
                                        : Texts::get("EDITOR_SAVE_FAILED_MESSAGE"),
                                     "Preview OK"),
                "popup_preview");
        });
}

// time_ is the scope handed to the tweens and render timers started here, so ending it covers them
// together. Safe to reach twice, by a direct call and again from the destructor.
void Editor::dispose() {
    time_.end();
    BackKeyStack::remove(this);
    viewClick_ = {};
    dragFrame_ = {};
    stageUp_ = {};
}

}  // namespace velto
