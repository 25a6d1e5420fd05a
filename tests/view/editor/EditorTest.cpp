/*
 * Drives the avatar editor over two real avatar models, with a scene that records requests instead
 * of drawing. The player's avatarProps string goes into the scene when the editor opens, the
 * buttons change the selected model, and saving sends the model's current props to the saveAvatar
 * service; only a reply of success writes them back to the player. Leaving then depends on whether
 * the model still matches the props last saved. The part locks are static fields of Editor and
 * outlive an instance, so SetUp clears them before each test. Timers and service replies are
 * advanced by hand.
 */
#include "view/editor/Editor.h"

#include <gtest/gtest.h>

#include "avatar3D/A3DAnimationController.h"
#include "avatar3D/A3DAnimationPlay.h"
#include "avatar3D/A3DArt.h"
#include "avatar3D/A3DFeature.h"
#include "avatar3D/A3DStyle.h"
#include "avatar3D/AvatarRandom.h"
#include "avatar3D/ItemsManager.h"
#include "classes/Player.h"
#include "platform/display/Shape.h"
#include "platform/display/TextEvent.h"
#include "platform/net/WallTimers.h"
#include "platform/render/HeadlessHost.h"
#include "remoting/ServiceManager.h"
#include "support/GoldenImage.h"
#include "utils/Asset.h"
#include "utils/BackKeyStack.h"
#include "view/DialogWorld.h"
#include "view/IPictureUpload.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupYesNo.h"

namespace velto {
namespace {

// Both real models, selected as the avatar scene does, without drawing them.
class ModelScene : public IEditorScene {
  public:
    // selected_ is read from m_, not from the parameter m, which is empty after the move. That
    // works because members are initialised in declaration order and m_ is declared before
    // selected_; swapping the fields would leave the selection without a model.
    ModelScene(KVAvatarPtr m, KVAvatarPtr f) : m_(std::move(m)), f_(std::move(f)), selected_(m_) {
        auto shape = rt::Shape::create();
        shape->graphics().beginFill(0x000000, 0.01);
        shape->graphics().drawRect(0, 0, 760, 600);
        view_->addChild(shape);
    }
    rt::DisplayObjectPtr display() override { return view_; }
    double viewWidth() const override { return 760; }
    double viewHeight() const override { return 600; }
    KVAvatarPtr avatar() override { return selected_; }
    KVAvatarPtr model(const std::string& sex) override { return sex == "M" ? m_ : f_; }
    void reset() override {
        ++resets;
        continuous = false;
        if (view_->parent()) {
            view_->parent()->removeChild(view_);
        }
    }
    void switchTo(const std::string& sex) override { selected_ = model(sex); }
    void randomizeAvatar(const std::string& sex, int skin, const std::string& mode) override {
        switchTo(sex);
        selected_->randomize(mode, skin);
    }
    void initAvatarBeforeRender(const std::string& json, double rotationY, double) override {
        loadAvatar(json);
        rotation = rotationY;
    }
    void loadAvatar(const std::string& json) override {
        AvatarProps props(json);
        // Whatever is not "F" selects the male model. The switch comes before loading, so the
        // props land on the model of their own sex. The string is recorded afterwards, which lets
        // a test tell which avatar was dressed last.
        switchTo(props.sexe() == "F" ? "F" : "M");
        selected_->loadAvatarProps(&props);
        loaded.push_back(json);
    }
    void moveAvatarY(double dy) override { y += dy; }
    void setRotationY(double degrees) override { rotation = degrees; }
    double rotationY() const override { return rotation; }
    void singleRender() override { ++renders; }
    void doubleRender() override { ++doubleRenders; }
    void setContinuousRendering(bool on) override { continuous = on; }
    void zoom(double delta) override { zoomed += delta; }

    int resets = 0, renders = 0, doubleRenders = 0;
    bool continuous = false;
    double rotation = 0, y = 0, zoomed = 0;
    std::vector<std::string> loaded;

  private:
    KVAvatarPtr m_, f_, selected_;
    std::shared_ptr<rt::Sprite> view_ = rt::Sprite::create();
};

// Maps each feature's name to the id of the art it wears, or to "" when it wears none. The result
// is a copy, so it can be kept as a snapshot while the model is rerolled.
std::map<std::string, std::string> artsOf(const KVAvatarPtr& avatar) {
    std::map<std::string, std::string> arts;
    for (const auto& group : avatar->style()->groups()) {
        for (const auto& [index, f] : group->features()) {
            arts[f->name()] = f->currentArt() ? f->currentArt()->id() : "";
        }
    }
    return arts;
}

class EditorTest : public test::DialogWorld {
  protected:
    void SetUp() override {
        DialogWorld::SetUp();
        previousFolder = Asset::applicationFolder();
        // The model files are asked for by paths that begin with data/, so the application folder
        // has to be the parent of the data directory.
        Asset::setApplicationFolder(std::string(VELTO_DATA_DIR) + "/..");
        rt::WallTimers::reset();
        ServiceManager::init("http://127.0.0.1:9/gateway", 5000, 0, 0);
        ItemsManager::loadCatalog();
        pump();
        auto m = load("avatarM");
        auto f = load("avatarF");
        scene = std::make_shared<ModelScene>(m, f);
        me = Player::create();
        me->AMFUserId = 21;
        me->setPseudo("melody");
        Player::setMe(me);
        // The player's stored avatar is taken from the male model after a draw with skin 30;
        // opening the editor must therefore show M and a skin cursor for 30.
        m->randomize("all", 30);
        me->avatarProps = m->currentProps().toString();
        Editor::headLocked = Editor::bodyLocked = Editor::legsLocked = false;
        Editor::Home home;
        home.showButtons = [this](bool v) { homeButtons = v; };
        home.showAvatar = [this](bool v) { homeAvatar = v; };
        home.loadMyAvatar = [this] { ++homeRenders; };
        editor = Editor::create(scene, home);
        layer->addChild(editor);
    }
    void TearDown() override {
        editor->dispose();
        editor.reset();
        scene.reset();
        Player::resetForTests();
        ServiceManager::reset();
        Asset::setApplicationFolder(previousFolder);
        rt::WallTimers::reset();
        DialogWorld::TearDown();
    }
    void pump() {
        // Running a timer may schedule another, so this repeats until none is pending. The cap of
        // 200 rounds ends the loop if a timer keeps rearming itself.
        for (int i = 0; i < 200 && rt::WallTimers::pending() > 0; ++i) {
            rt::WallTimers::run();
        }
    }
    KVAvatarPtr load(const std::string& name) {
        auto avatar = KVAvatar::create(name, "data/3d/avatar/" + name + ".xml");
        avatar->loadContent();
        pump();
        EXPECT_TRUE(avatar->style()) << name;
        return avatar;
    }
    void open() {
        editor->show();
        advance(1000);
    }
    void answerSave(bool ok) {
        ASSERT_TRUE(http.hasCall("saveAvatar"));
        if (ok) {
            http.reply("saveAvatar", true);
            advance(100);
            return;
        }
        // Refused on each of its tries.
        for (int i = 0; i < 10 && http.hasCall("saveAvatar"); ++i) {
            // Each fault answers one try, and the 3000 lets the client make its next one. The loop
            // ends when no call is waiting, with 10 rounds as the limit.
            http.fault("saveAvatar", "ACCESS_DENIED");
            advance(3000);
        }
    }

    std::string previousFolder;
    std::shared_ptr<ModelScene> scene;
    std::shared_ptr<Editor> editor;
    PlayerPtr me;
    bool homeButtons = true, homeAvatar = true;
    int homeRenders = 0;
};

TEST_F(EditorTest, OpeningPutsThePlayersAvatarLiveInTheLayerAndLeavingUnchangedClosesAtOnce) {
    EXPECT_FALSE(editor->visible());
    open();
    EXPECT_TRUE(editor->visible());
    EXPECT_DOUBLE_EQ(editor->alpha(), 1);
    EXPECT_FALSE(homeButtons);
    EXPECT_FALSE(homeAvatar);
    EXPECT_EQ(scene->display()->parent(), editor->containerAvatar().get());
    EXPECT_DOUBLE_EQ(scene->display()->x(), -380);
    EXPECT_TRUE(scene->continuous);
    EXPECT_EQ(scene->avatar()->sexLetter(), "M");
    EXPECT_EQ(editor->initProps(), me->avatarProps.value());
    EXPECT_EQ(editor->txtPseudo()->text(), "melody");
    EXPECT_DOUBLE_EQ(editor->btnLockHead()->x(), Editor::PART_IN_X);
    EXPECT_EQ(editor->btnM()->currentLabel(), "ACTIVE");
    EXPECT_EQ(editor->btnF()->currentLabel(), "OUT");
    // Positions run from -200 for skin 0 to 200 for skin 100, so skin 30 puts the cursor at 30 * 4
    // - 200 = -80.
    EXPECT_DOUBLE_EQ(editor->skinCursor()->x(), Editor::cursorXOf(30));
    EXPECT_EQ(BackKeyStack::ids().back(), "editor");

    // A click on the sex shown does nothing.
    click(editor->btnM());
    EXPECT_EQ(scene->avatar()->sexLetter(), "M");

    editor->exit();
    EXPECT_FALSE(PopupManager::isOpened("save_avatar"));
    EXPECT_FALSE(PopupManager::isInQueue("save_avatar"));
    advance(1000);
    EXPECT_FALSE(editor->visible());
    EXPECT_TRUE(homeButtons);
    EXPECT_TRUE(homeAvatar);
    EXPECT_EQ(scene->display()->parent(), nullptr);
    // Nothing was saved, so the home screen's avatar is still right and is not rendered again.
    EXPECT_EQ(homeRenders, 0);
}

TEST_F(EditorTest, EachPartButtonRerollsOnlyItsPartAndKeepsTheSkin) {
    open();
    struct Case {
        std::shared_ptr<rt::MovieClip> button;
        bool head, body, legs;
    };
    const Case cases[] = {{editor->btnLockHead(), true, false, false},
                          {editor->btnLockBody(), false, true, false},
                          {editor->btnLockLegs(), false, false, true}};
    double draw = 0;
    AvatarRandom::set([&draw] {
        // A repeatable sequence in place of chance: 0.37, 0.74, 0.05, 0.42, 0.79, 0.05 and so on,
        // always below 1. The generator refers to the local `draw`, so it is removed before the
        // test returns.
        draw = draw + 0.37 > 0.99 ? 0.05 : draw + 0.37;
        return draw;
    });
    for (const auto& c : cases) {
        auto before = artsOf(scene->avatar());
        int skin = scene->avatar()->currentProps().skin();
        bool changed = false;
        // One roll may land on the art already worn, so six are made and one difference from the
        // snapshot is enough. The snapshot is taken once per button, before its first roll.
        for (int roll = 0; roll < 6; ++roll) {
            click(c.button);
            auto after = artsOf(scene->avatar());
            for (const auto& [feature, art] : after) {
                // rfind with position 0 tests for a prefix. Features that belong to none of the
                // three parts are left out of the comparison, so they may change freely.
                bool head = feature.rfind("face", 0) == 0 || feature.rfind("glasses", 0) == 0 ||
                            feature.rfind("hairs", 0) == 0 || feature.rfind("beards", 0) == 0;
                bool body = feature == "body_tops";
                bool legs = feature == "body_pants" || feature == "body_shoes";
                bool free = (head && c.head) || (body && c.body) || (legs && c.legs);
                if (!free && (head || body || legs)) {
                    EXPECT_EQ(art, before[feature]) << feature << " changed";
                }
                changed = changed || (free && art != before[feature]);
            }
            EXPECT_EQ(scene->avatar()->currentProps().skin(), skin);
        }
        EXPECT_TRUE(changed);
        // A part button works by locking the other two: after the head button, headLocked is false
        // and bodyLocked and legsLocked are true.
        EXPECT_EQ(Editor::headLocked, !c.head);
        EXPECT_EQ(Editor::bodyLocked, !c.body);
        EXPECT_EQ(Editor::legsLocked, !c.legs);
    }
    AvatarRandom::set(nullptr);
}

TEST_F(EditorTest, SwitchingSexSkinAndSpinFollowThePlayer) {
    open();
    click(editor->btnF());
    EXPECT_EQ(scene->avatar()->sexLetter(), "F");
    EXPECT_EQ(editor->btnF()->currentLabel(), "ACTIVE");
    EXPECT_EQ(editor->btnM()->currentLabel(), "OUT");
    EXPECT_FALSE(editor->btnF()->mouseEnabled());
    EXPECT_TRUE(editor->btnM()->mouseEnabled());

    EXPECT_EQ(Editor::skinAt(-200), 0);
    EXPECT_EQ(Editor::skinAt(200), 100);
    // -1 lies 199 units along the 400-unit track, which is 49.75 percent and is cut to 49, not
    // rounded. Positions outside the track are held at its ends, so 500 gives 100.
    EXPECT_EQ(Editor::skinAt(-1), 49);
    EXPECT_EQ(Editor::skinAt(500), 100);
    EXPECT_DOUBLE_EQ(Editor::cursorXOf(25), -100);

    // Two clicks on the view during one spin start one spin.
    rt::MouseEvent e(rt::MouseEvent::CLICK);
    scene->display()->dispatchEvent(e);
    // The spin starts at 360 and runs down to 0, so a second click that restarted it would throw
    // the angle back up to 360; the check against midway + 1 rules that out.
    EXPECT_DOUBLE_EQ(scene->rotation, 360);
    advance(1500);
    double midway = scene->rotation;
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 360);
    rt::MouseEvent again(rt::MouseEvent::CLICK);
    scene->display()->dispatchEvent(again);
    EXPECT_LT(scene->rotation, midway + 1);
    advance(2000);
    EXPECT_DOUBLE_EQ(scene->rotation, 0);
}

TEST_F(EditorTest, SavedOnlyWhenTheServerSaysSoAndAFailedSaveKeepsTheEdit) {
    open();
    const std::string saved = me->avatarProps.value();
    click(editor->btnF());
    const std::string edited = scene->avatar()->currentProps().toString();
    ASSERT_NE(edited, saved);

    click(editor->btnSave());
    ASSERT_TRUE(http.hasCall("saveAvatar"));
    EXPECT_EQ(http.call("saveAvatar").args.at(0).toInt(), 21);
    EXPECT_EQ(http.call("saveAvatar").args.at(1).toString(), edited);
    answerSave(false);
    EXPECT_TRUE(PopupManager::isOpened("popup_avatar_not_saved"));
    EXPECT_FALSE(PopupManager::isOpened("popup_avatar_saved"));
    EXPECT_EQ(me->avatarProps.value(), saved);
    EXPECT_EQ(scene->avatar()->currentProps().toString(), edited) << "the edit stays";
    EXPECT_FALSE(editor->isAvatarSaved());
    PopupManager::closeAll();

    click(editor->btnSave());
    answerSave(true);
    EXPECT_TRUE(PopupManager::isOpened("popup_avatar_saved"));
    EXPECT_EQ(me->avatarProps.value(), edited);
    // A successful save also moves the reference the editor compares with when leaving, which is
    // why the exit below brings no prompt.
    EXPECT_EQ(editor->initProps(), edited);
    ASSERT_TRUE(me->savePics);
    EXPECT_EQ(me->savePics->size(), 3u);
    PopupManager::closeAll();

    // Saved, then left: no prompt, and the home avatar is rendered again.
    editor->exit();
    EXPECT_FALSE(PopupManager::isInQueue("save_avatar"));
    advance(1000);
    EXPECT_EQ(homeRenders, 1);
}

TEST_F(EditorTest, LeavingWithChangesAsksAndNoDressesTheSavedAvatarAgain) {
    open();
    const std::string saved = me->avatarProps.value();
    click(editor->btnF());
    ASSERT_NE(scene->avatar()->currentProps().toString(), saved);
    editor->exit();
    advance(600);
    // back() on an empty container is undefined, so the case of no open popup gives a null
    // pointer; the ASSERT that follows then ends the test before the click.
    auto prompt = std::dynamic_pointer_cast<PopupYesNo>(
        PopupManager::openContainers().empty()
            ? nullptr
            : PopupManager::openContainers().back()->popup()->iPopup);
    ASSERT_TRUE(PopupManager::isOpened("save_avatar"));
    ASSERT_TRUE(prompt);
    click(prompt->btnNo());
    advance(1500);
    EXPECT_FALSE(editor->visible());
    // The last string loaded into the scene is the saved one: the unsaved change to F is undone on
    // the model, and nothing is sent to the server.
    EXPECT_EQ(scene->loaded.back(), saved);
    EXPECT_FALSE(http.hasCall("saveAvatar"));
    EXPECT_EQ(homeRenders, 0);
}

// In debug mode the link panel steps arts, plays animations, turns and zooms the view and
// uploads a preview as "avatardebug".
TEST_F(EditorTest, TheDebugPanelDrivesTheModelAndUploadsAPreview) {
    Config::setDEBUG(true);
    Config::setValue("ENABLE_EDITOR_DANSE", false);
    struct Sent : IPictureUpload {
        void send(const std::shared_ptr<rt::BitmapData>& b, const std::string& t,
                  const std::string& n, std::optional<int> q, double, Callback cb) override {
            types.push_back(t + "/" + n + "/" + std::to_string(q.value_or(0)) +
                            (b ? "" : " without picture"));
            // Answering within the call lets the test check the result popup right after the link,
            // without advancing time.
            cb(true);
        }
        std::vector<std::string> types;
    };
    auto sent = std::make_shared<Sent>();
    PictureUpload::install(sent);
    Editor::Home home;
    // The fixture's editor was created before debug mode was on, so a second one is made over the
    // same scene. The dance setting is off, which leaves debug mode as the only reason for the
    // button to show.
    auto debug = Editor::create(scene, home);
    layer->addChild(debug);
    EXPECT_TRUE(debug->btnDanse()->visible()) << "debug mode shows the dance on desktop";
    debug->show();
    advance(1000);
    EXPECT_TRUE(debug->txtDebug()->visible());
    auto linkTo = [&](const std::string& event) {
        // The panel's HTML holds links of the form event:name; a click on one arrives as a LINK
        // event carrying only the name, so the test sends show for event:show.
        rt::TextEvent e(rt::TextEvent::LINK, event);
        debug->txtDebug()->dispatchEvent(e);
    };
    EXPECT_NE(debug->txtDebug()->htmlText().find("event:show"), std::string::npos);
    linkTo("show");
    EXPECT_TRUE(debug->debugExpanded());
    EXPECT_NE(debug->txtDebug()->htmlText().find("event:next-body_tops"), std::string::npos);
    EXPECT_NE(debug->txtDebug()->htmlText().find("event:emot-ANGRY"), std::string::npos);

    auto tops = scene->avatar()->style()->getFeatureByName("body_tops");
    ASSERT_TRUE(tops);
    std::string before = tops->currentArt()->id();
    linkTo("next-body_tops");
    EXPECT_NE(tops->currentArt()->id(), before);
    linkTo("prev-body_tops");
    EXPECT_EQ(tops->currentArt()->id(), before);
    linkTo("rotate-left");
    EXPECT_DOUBLE_EQ(scene->rotation, 10);
    linkTo("zoom-more");
    EXPECT_DOUBLE_EQ(scene->zoomed, 10);
    linkTo("anim-wait");
    ASSERT_FALSE(scene->avatar()->animController()->currentPlays().empty());
    EXPECT_EQ(scene->avatar()->animController()->currentPlays().front()->name(), "wait");
    linkTo("save");
    EXPECT_EQ(sent->types, (std::vector<std::string>{"avatardebug/image1/100"}));
    EXPECT_TRUE(PopupManager::isOpened("popup_preview"));
    linkTo("hide");
    EXPECT_FALSE(debug->debugExpanded());
    debug->dispose();
    PictureUpload::reset();
    Config::setDEBUG(false);
}

// The editor as a player sees it. With VELTO_SCREENSHOTS set, it is written there.
TEST_F(EditorTest, TheEditorsLayout) {
    open();
    rt::HeadlessHost host(stage);
    // The editor's parts are placed around the layer's origin, so the layer is shifted to bring
    // them into the captured surface.
    layer->setPosition(400, 240);
    host.step();
    EXPECT_TRUE(test::matchesGolden(host.surface(), "editor"));
    if (const char* out = std::getenv("VELTO_SCREENSHOTS")) {
        host.writePng(std::string(out) + "/editor-unit.png");
    }
}

}  // namespace
}  // namespace velto
