#pragma once

#include <functional>
#include <memory>
#include <string>

#include "avatar3D/EditorLocks.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/display/Sprite.h"
#include "platform/symbols/SymbolClip.h"
#include "view/editor/IEditorScene.h"

namespace rt {
class TextField;
}

namespace velto {

class HomePage;

// The avatar editor: a full-screen layer over the home page holding the live 3D view of the
// player's avatar, to re-roll the head, top or legs, switch sex and skin, dance, spin, go back
// to the saved avatar, save, change the nickname and leave. The part locks are its own
// (`Editor::headLocked` ...).
class Editor : public rt::SymbolClip, public EditorLocks {
  public:
    static constexpr double SKIN_MIN_X = -200;
    static constexpr double SKIN_MAX_X = 200;
    static constexpr double PART_IN_X = -360;
    static constexpr double PART_OUT_X = -600;

    // The home page's buttons and avatar it hides while open, and what it calls back.
    struct Home {
        std::function<void(bool visible)> showButtons;
        std::function<void(bool visible)> showAvatar;
        // Renders the home avatar again (after a save).
        std::function<void()> loadMyAvatar;
    };

    static std::shared_ptr<Editor> create(std::shared_ptr<IEditorScene> scene, Home home);
    ~Editor() override;

    void show();
    void hide();
    void hideComplete();
    void saveAvatar();
    void resetAvatar();
    void randomAvatar();
    void exit();
    void dispose();

    // The skin value of a cursor position, and the reverse.
    static int skinAt(double x);
    static double cursorXOf(int skin);

    bool isOpen() const { return open_; }
    bool isAvatarSaved() const { return isAvatarSaved_; }
    const std::string& initProps() const { return initProps_; }
    // A save sent and not answered yet.
    bool saving() const { return saving_; }
    int previews() const { return previews_; }
    bool debugExpanded() const { return debugExpanded_; }
    const std::shared_ptr<IEditorScene>& scene() const { return scene_; }

    const std::shared_ptr<rt::MovieClip>& btnReset() const { return btnReset_; }
    const std::shared_ptr<rt::MovieClip>& btnSave() const { return btnSave_; }
    const std::shared_ptr<rt::MovieClip>& btnExit() const { return btnExit_; }
    const std::shared_ptr<rt::MovieClip>& btnLockHead() const { return btnLockHead_; }
    const std::shared_ptr<rt::MovieClip>& btnLockBody() const { return btnLockBody_; }
    const std::shared_ptr<rt::MovieClip>& btnLockLegs() const { return btnLockLegs_; }
    const std::shared_ptr<rt::MovieClip>& btnM() const { return btnM_; }
    const std::shared_ptr<rt::MovieClip>& btnF() const { return btnF_; }
    const std::shared_ptr<rt::MovieClip>& btnDanse() const { return btnDanse_; }
    const std::shared_ptr<rt::MovieClip>& btnChangePseudo() const { return btnChangePseudo_; }
    const std::shared_ptr<rt::MovieClip>& skinCursor() const { return cursor_; }
    const std::shared_ptr<rt::MovieClip>& colorBox() const { return colorBox_; }
    const std::shared_ptr<rt::MovieClip>& containerAvatar() const { return containerAvatar_; }
    const std::shared_ptr<rt::TextField>& txtPseudo() const { return txtPseudo_; }
    const std::shared_ptr<rt::TextField>& txtDebug() const { return txtDebug_; }

    // After each save's answer: whether the server stored the avatar.
    rt::Signal<bool> saved;

  private:
    Editor(std::shared_ptr<IEditorScene> scene, Home home);
    void build();
    KVAvatarPtr avatar() const { return scene_->avatar(); }
    std::string currentJson() const;
    void onSwitchSex(const std::string& sex);
    void reroll(bool head, bool body, bool legs);
    void dance();
    void spin();
    // The number a spin tweens, from 360 to 0 degrees.
    rt::Sprite& spinner();
    void startDrag(double stageX);
    void onDragFrame();
    void stopDrag();
    void updateIcons();
    void updateSexButtons();
    void updatePartIcon(const std::shared_ptr<rt::MovieClip>& button, const std::string& feature);
    void changePseudo();
    void onSaveReply(bool ok, const std::string& json);
    void close();
    void updateDebug();
    void onDebugLink(const std::string& event);
    void sendPreview();

    std::shared_ptr<IEditorScene> scene_;
    Home home_;
    std::string initProps_;
    bool isAvatarSaved_ = false;
    bool open_ = false;
    bool saving_ = false;
    bool debugExpanded_ = false;
    int previews_ = 0;
    bool dragging_ = false;
    double dragOffset_ = 0;
    double spinRotation_ = 0;
    bool spinning_ = false;
    std::shared_ptr<rt::Sprite> spinner_;
    // The editor's tweens and delayed renders.
    rt::Lifetime time_;

    std::shared_ptr<rt::MovieClip> btnReset_, btnSave_, btnExit_, btnLockHead_, btnLockBody_,
        btnLockLegs_, btnM_, btnF_, btnDanse_, btnChangePseudo_, colorPicker_, cursor_,
        cursorColorBox_, colorBox_, containerAvatar_;
    std::shared_ptr<rt::TextField> txtTitle_, txtPseudo_, txtDebug_;
    rt::ScopedConnection viewClick_, dragFrame_, debugLink_;
    rt::ScopedConnection cursorDown_, cursorUp_, cursorOut_, stageUp_;
};

}  // namespace velto
