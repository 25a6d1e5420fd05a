/*
 * A guest goes through the avatar editor by taps alone, from the home page and back, against the
 * real application. The description string of the avatar is the thread of the test: it is taken on
 * opening and after the edits, then compared with the player's profile after the save and again
 * after a relaunch. Picture uploads pass through a recorder that notes them and still sends them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "PreviewPictureUpload.h"
#include "avatar3D/AvatarProps.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "support/ApplicationTest.h"
#include "view/IPictureUpload.h"
#include "view/editor/Editor.h"
#include "view/page/HomePage.h"
#include "view/popup/PopupMessage.h"

namespace velto {
namespace {

// The real uploads, by name.
class NamedUploads : public IPictureUpload {
  public:
    void send(const std::shared_ptr<rt::BitmapData>& bitmap, const std::string& type,
              const std::string& name, std::optional<int> quality, double scale,
              Callback callback) override {
        // Noted at the moment of the call, before any answer, so the list gives the order in which
        // uploads were started.
        names.push_back(type + "/" + name);
        real.send(bitmap, type, name, quality, scale, std::move(callback));
    }
    PreviewPictureUpload real;
    std::vector<std::string> names;
};

class AvatarEditorE2ETest : public test::ApplicationTest {
  protected:
    static HomePage* home() { return HomePage::instance(); }
    // Null while there is no home page, so it can be polled in runUntil before the editor exists.
    static std::shared_ptr<Editor> editor() { return home() ? home()->editor() : nullptr; }
    // Needs an existing editor, as nothing here checks for null.
    std::string props() const { return editor()->scene()->avatar()->currentProps().toString(); }
    void shot(const std::string& name) {
        // Pictures are written only when the variable names a folder; otherwise a shot does
        // nothing.
        if (const char* out = std::getenv("VELTO_SCREENSHOTS")) {
            host.writePng(std::string(out) + "/" + name + ".png");
        }
    }
};

TEST_F(AvatarEditorE2ETest, APlayerRerollsLocksSwitchesSexSavesAndSeesTheNewAvatarAtHome) {
    guestToHome();
    // Waits for full opacity as well as visibility, so the tap does not come in the middle of a
    // fade.
    ASSERT_TRUE(runUntil([] {
        return home()->btnEditor()->visible() && home()->btnEditor()->alpha() >= 1;
    })) << logTail();
    rest(30);
    shot("editor-0-home-before");
    auto uploads = std::make_shared<NamedUploads>();
    // Installed after the arrival at home, so calls made before this point are not in the list.
    // The test keeps its own pointer to read the names later.
    PictureUpload::install(uploads);

    tap(home()->btnEditor());
    ASSERT_TRUE(runUntil([] { return editor() && editor()->isOpen() && editor()->alpha() >= 1; }))
        << logTail();
    rest(20);
    shot("editor-1-opened");
    const std::string opened = props();

    // A head re-roll: only the head's features may change.
    tap(editor()->btnLockHead());
    rest(5);
    // A tap on the head's lock frees the head and leaves the other two parts locked.
    EXPECT_TRUE(Editor::bodyLocked && Editor::legsLocked && !Editor::headLocked);
    const std::string afterHead = props();
    AvatarProps a(opened), b(afterHead);
    // The skin belongs to the whole avatar, so a re-roll of the head must not change it.
    EXPECT_EQ(a.skin(), b.skin());
    shot("editor-2-head");

    // The body freed and re-rolled, with the head and legs locked.
    tap(editor()->btnLockBody());
    rest(5);
    // Freeing the body locked the head again: after either tap just one part is open.
    EXPECT_TRUE(Editor::headLocked && Editor::legsLocked && !Editor::bodyLocked);

    const std::string sexBefore = editor()->scene()->avatar()->sexLetter();
    // The starting sex is not fixed by the test, so the button is chosen as the opposite of the
    // current one.
    tap(sexBefore == "M" ? editor()->btnF() : editor()->btnM());
    rest(10);
    EXPECT_NE(editor()->scene()->avatar()->sexLetter(), sexBefore);
    shot("editor-3-switched");
    const std::string edited = props();
    // Without a real difference the comparisons after the save would also pass if nothing had been
    // stored.
    ASSERT_NE(edited, opened);

    tap(editor()->btnSave());
    ASSERT_TRUE(runUntil([] { return hasPopup("popup_avatar_saved"); })) << logTail();
    // By the time the popup shows, the player in memory already holds the new description.
    EXPECT_EQ(Player::me()->avatarProps.value_or(""), edited);
    rest(20);
    shot("editor-4-saved");
    tap(popupOf<PopupMessage>("popup_avatar_saved")->btnClose());
    ASSERT_TRUE(runUntil([] { return !hasPopup("popup_avatar_saved"); }));
    rest(30);

    tap(editor()->btnExit());
    ASSERT_TRUE(runUntil([] { return !editor()->visible(); })) << logTail();
    EXPECT_FALSE(hasPopup("save_avatar")) << "saved: leaving asks nothing";
    // The home avatar is rendered again from the saved description, and its three poses go up.
    ASSERT_TRUE(runUntil([&] { return uploads->names.size() == 3; })) << logTail();
    // The whole list is compared, so the order of the poses counts as well as their names.
    EXPECT_EQ(uploads->names, (std::vector<std::string>{"avatar/wait", "avatar/emotion_happy",
                                                        "avatar/emotion_angry"}));
    ASSERT_TRUE(runUntil([] { return home()->btnEditor()->visible(); }));
    rest(40);
    shot("editor-5-home-after");

    // The next profile gives the saved description back.
    quit();
    launch();
    // Waits for a filled description, not just for the page, because the check below dereferences
    // it.
    ASSERT_TRUE(runUntil([] {
        return Navigation::currentPageName() == HomePage::NAME && Player::me() &&
               Player::me()->avatarProps && !Player::me()->avatarProps->empty();
    })) << logTail();
    EXPECT_EQ(*Player::me()->avatarProps, edited);
}

}  // namespace
}  // namespace velto
