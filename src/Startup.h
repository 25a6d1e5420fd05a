#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AvatarLoading.h"
#include "StartupHost.h"
#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "utils/interfaces/ILoadable.h"

namespace velto {

class FallbackNotice;

// The start-up sequence of the application, from the server target file to the login page
// (store wipe, configuration and its retries, maintenance, language, texts, remoting, item
// libraries, 3D view, sound list), reporting its progress through the application's loading
// contract; and the language switch, which repeats part of it. The shells' two configuration
// steps stay with the application: this sequence calls them through its host.
class Startup {
  public:
    // Ms a start-up step may take before the stuck notice offers a way out.
    static constexpr double STEP_TIMEOUT_MS = 60000;

    explicit Startup(StartupHost& app);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // The first steps on stage: the start-up parameters logged, the store, the frame clock
    // and the device set up.
    void onStage();
    // Reads the server target file and goes on with `loadContent`.
    void readTargetFile();
    // The target, the store wipe on a changed target, the loading page, the configuration.
    void loadContent(const rt::Value& args);
    // The base shell's configuration steps.
    void configFailed(const std::string& message);
    void configLoaded();
    // Starts loading the text tables, then (re)opens the remoting channel.
    void loadTexts(std::function<void()> onComplete, std::function<void(double)> onProgress);
    // Switches the interface language; false when refused (during a game).
    bool switchLang(const std::string& lang, std::function<void()> onCompleteCallback);
    // Runs the start-up again from the target file, as a fresh start.
    void restart();

    // The getConfig form: uid (when stored), locale, provider, platform, version.
    rt::Value configRequest() const;
    // Fetches the configuration into a table of its own: the reply object, or an error.
    void fetchConfig(std::function<void(const rt::Value& reply)> onReply,
                     std::function<void(const std::string& error)> onError);

    // The first four characters of the target file; "" until read.
    const std::string& target() const { return target_; }
    // Configuration attempts repeated so far; never reset by a retry.
    int nbRetry() const { return nbRetry_; }
    void setNbRetry(int n) { nbRetry_ = n; }
    // The step now running ("config", "texts", "items", "view3d", "login", ...).
    const std::string& step() const { return step_; }
    // A dialog of the start-up is up: the step's stuck watch stops, the player decides.
    void stopStepWatch();

    // French when the runtime's language is "fr", English otherwise: the start-up's own texts
    // are built in, since the text tables may not be loaded yet.
    static bool frenchRuntime();
    // What a target file's first four characters can be read from: a line of plain text.
    static bool isTargetText(const std::string& text);

    // The avatar subsystem's loading; unset members keep their stand-in.
    static void setAvatarLoading(AvatarLoading loading);

    // What damaged shipped data stops: the start-up (try again or quit), one view (the player
    // stays where they are), or only the sounds concerned (the game goes on without them).
    enum class DataProblem { STARTUP, VIEW, SOUNDS };
    // Logs the problem with its reason and shows the player a notice drawn in code, in their
    // language, since the symbols or the texts may be what is damaged.
    void showDataProblem(DataProblem kind, const std::string& why);
    // The notice on screen; null when none is.
    std::shared_ptr<FallbackNotice> notice() const;

  private:
    void setStep(const std::string& step);
    void onStepStuck();
    void onTextsComplete();
    void loadView3D();
    void loadSounds();
    void onView3DComplete();
    void initRemoting();
    // The texts of `lang`, stored as the language in force when `store`.
    void loadTextsIn(std::string lang, bool store, std::function<void()> onComplete,
                     std::function<void(double)> onProgress);
    void onSwitchTextsLoaded();
    void checkTexts();
    void showNotice(const std::string& title, const std::string& message,
                    std::vector<std::pair<std::string, std::function<void()>>> buttons);

    StartupHost& app_;
    std::string target_;
    int nbRetry_ = 0;
    std::string step_;
    std::uint32_t stepTimer_ = 0;
    // Whether this start-up has its configuration (a retry after it needs no new request).
    bool configLoaded_ = false;
    bool interfaceReady_ = false;
    std::shared_ptr<ILoadable> view3d_;
    rt::ScopedConnection view3dConnection_;
    rt::ScopedConnection switchConnection_;
    rt::ScopedConnection textsCheck_;
    std::weak_ptr<FallbackNotice> notice_;
    // The shipped sound files still decoding, by sound name, and where their failures come.
    std::map<std::string, std::string> soundFiles_;
    rt::ScopedConnection soundFailures_;
    // Start-up stopped on damaged data: nothing after waits for the player's choice.
    bool dataProblem_ = false;
};

}  // namespace velto
