#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/display/MovieClip.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

class RemoteEvent;

// The root UI layer over the pages: the header bar of widgets per page, the popup layer, the
// busy spinner, the slow-call indicator, the web view's close bar, the administrator lock, the
// version label and the layers of tooltips, achievement banners, the editor and the messenger.
class Interface : public rt::SymbolClip {
  public:
    // The spinner stops by itself this long after the last wait.
    static constexpr double WAIT_TIMEOUT_MS = 22000;
    // A remoting call running this long shows the slow-call indicator.
    static constexpr double LONG_CALL_MS = 3000;
    static constexpr const char* WEB_HEADER_ID = "webHeader";

    // Makes the one layer and puts it in the application's place for it when there is one.
    // Made inside `parent`, the application's interface layer.
    static std::shared_ptr<Interface> create(
        const std::shared_ptr<rt::DisplayObjectContainer>& parent = nullptr);
    ~Interface() override;
    static Interface* instance();

    // One shared spinner without a count: every wait restarts the automatic stop, any stop
    // ends it.
    static void wait(const std::string& textId = "CONNECTING");
    static void stopWait();
    // The close bar of the in-app web view; `onClose` runs once, from its button or the back key.
    static void showWebHeader(std::function<void()> onClose);
    static void hideWebHeader();
    // Raises the administrator lock; one password may be tried per raise.
    static void lock();

    // Once the configuration has arrived.
    void init();
    void updatePosition();
    // Rebuilds the header for the current page.
    void updateHeader();
    const std::string& currentPage() const { return page_; }
    void onPageChanged(const std::string& pageName);

    std::map<std::string, rt::DisplayObjectPtr>& hudItems() { return hudItems_; }
    const std::shared_ptr<rt::MovieClip>& container_header() const { return containerHeader_; }
    const std::shared_ptr<rt::MovieClip>& container_popups() const { return containerPopups_; }
    const std::shared_ptr<rt::MovieClip>& container_tooltip() const { return containerTooltip_; }
    const std::shared_ptr<rt::MovieClip>& container_achievements() const {
        return containerAchievements_;
    }
    const std::shared_ptr<rt::MovieClip>& container_editor() const { return containerEditor_; }
    const std::shared_ptr<rt::MovieClip>& container_messager() const { return containerMessager_; }
    const std::shared_ptr<rt::MovieClip>& container_debug() const { return containerDebug_; }
    const std::shared_ptr<rt::MovieClip>& connecting() const { return connecting_; }
    const std::shared_ptr<rt::MovieClip>& longCallClip() const { return longCallClip_; }
    const std::shared_ptr<rt::MovieClip>& clipLock() const { return clipLock_; }
    const std::shared_ptr<rt::TextField>& txtPass() const { return txtPass_; }
    const std::shared_ptr<rt::TextField>& txtVersion() const { return txtVersion_; }
    // Null until first shown.
    const std::shared_ptr<rt::MovieClip>& webHeader() const { return webHeader_; }

    bool isWaiting() const { return connecting_->visible(); }
    bool isLocked() const { return clipLock_->visible(); }
    bool isLongCallShown() const { return longCallClip_->visible(); }

    void dispose();

  protected:
    Interface();

  private:
    void makeHudItems();
    void onCallExecute();
    void onCallEnd(const RemoteEvent& event, bool failed);
    void onPassKeyDown(std::uint32_t keyCode);
    void closeWebHeader();

    std::shared_ptr<rt::MovieClip> containerHeader_, containerPopups_, connecting_, anim_,
        longCallClip_, clipLock_, containerTooltip_, containerAchievements_, containerEditor_,
        containerMessager_, containerDebug_, webHeader_;
    std::shared_ptr<rt::TextField> txtLabel_, txtPass_, txtVersion_;
    std::map<std::string, rt::DisplayObjectPtr> hudItems_;
    std::function<void()> webHeaderClose_;
    // The page whose header is shown.
    std::string page_;
    std::uint32_t waitEvent_ = 0;
    std::uint32_t longCallEvent_ = 0;
    bool passwordPending_ = false;
    bool versionShown_ = false;
    bool disposed_ = false;
    rt::Lifetime time_;
    rt::ScopedConnection textsLoaded_, callExecute_, callResult_, callError_, callTimeout_,
        pageChanged_;
    rt::Connection passKeys_, webHeaderClick_;
};

}  // namespace velto
