#pragma once

#include <memory>
#include <string>

#include "platform/core/Value.h"

namespace rt {
class Sprite;
class Stage;
}  // namespace rt

namespace velto {

class ILoadable;
class Interface;

// What the start-up sequence asks of the application object that owns it: its start-up state,
// its display roots, and the shells' steps it calls. The application hands itself over as this.
class StartupHost {
  public:
    virtual ~StartupHost() = default;

    // Start-up parameters (appWidth, code, notifCode ...).
    virtual rt::Value& flashVars() = 0;
    virtual const std::string& dataDir() const = 0;
    virtual const std::string& appProvider() const = 0;
    virtual const std::string& appPlatform() const = 0;
    virtual bool isMobile() const = 0;
    virtual const std::shared_ptr<rt::Stage>& stagePtr() const = 0;
    // The root UI layer's place, and the layer once it is made (null before).
    virtual const std::shared_ptr<rt::Sprite>& interfaceLayer() const = 0;
    virtual const std::shared_ptr<Interface>& interface() const = 0;

    // The application as the loading page's source of progress.
    virtual std::shared_ptr<ILoadable> loadingSource() = 0;
    virtual void setLoadingProgress(double progress) = 0;
    // The text under the loading page's progress bar (debug builds).
    virtual void showLoadingText(const std::string& text) = 0;
    // The server base address of a target ("DEV", "PREP", "PROD") becomes the one in use.
    virtual void useServerTarget(const std::string& target) = 0;
    virtual const std::string& serverUrl() const = 0;
    // Ends the application's own scheduled callbacks, for a start-up run again.
    virtual void clearScheduled() = 0;

    // The shells' steps.
    virtual void loadContent(const rt::Value& args, bool async) = 0;
    virtual void onConfigFilesLoadingComplete() = 0;
    virtual void onConfigFilesLoadingError(const std::string& message) = 0;
    virtual void forceReloadGame() = 0;
    virtual void exitApplication(bool confirm) = 0;
};

}  // namespace velto
