/*
 * Replaces the application's shell, report, dialog and root layer services with small adapters
 * that refer back to one `RecordingServices`. Requests become lines in `events`, while queries are
 * answered from plain fields that a test can change at any time, since they are read at each call.
 * Dialog questions and language switches complete at once; report replies wait until the test
 * calls `answerReport`. Call `install` first and `uninstall` before the object goes away, because
 * the adapters keep a reference to it.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classes/IDialogs.h"
#include "classes/IHomePopups.h"
#include "classes/IRootLayer.h"
#include "classes/IWayInPopups.h"
#include "remoting/ISessionRenewal.h"
#include "utils/IBrowser.h"
#include "utils/IBuddyPing.h"
#include "utils/IDeviceIdentity.h"
#include "utils/IHttpCalls.h"
#include "utils/ILanguageSwitch.h"
#include "utils/ILaunchInfo.h"
#include "utils/IReports.h"
#include "utils/IShell.h"
#include "utils/IShellInfo.h"
#include "utils/IWatchdog.h"

namespace velto::test {

// Services that write what they are asked into one list of short lines, in order, in place of
// the shell and the views. `install` puts them in; `uninstall` puts every default back.
struct RecordingServices {
    // Shared by the adapters, so the order of lines shows the order of calls across services.
    std::vector<std::string> events;
    // The type of every report sent, in order.
    std::vector<std::string> reports;
    // Reports whose reply is still to come, in order.
    std::vector<IReports::Done> pendingReports;
    // Whole messages, for checking what the "popup" line leaves out.
    std::vector<DialogMessage> messages;
    // Whether the spinner's showing and hiding are written too.
    bool recordWaits = true;
    // What a yes/no question answers.
    std::string answer = "no";
    // What the application reports of itself.
    std::string version = "1.0.0";
    std::string platform = "PC";
    std::string provider = "GUEST";
    double lastInvoke = 0;
    double startingTime = 0;
    rt::Value globals = rt::Value::object();
    // The launch: its start-up parameters, the arguments of its last invoke, its invokes.
    rt::Value launchParameters = rt::Value::object();
    rt::Value lastInvokeEvent;
    rt::Signal<> invoked;

    struct Reports : IReports {
        RecordingServices& r;
        explicit Reports(RecordingServices& r) : r(r) {}
        void send(const std::string& type, Done done) override {
            r.events.push_back("report " + type);
            r.reports.push_back(type);
            // A report without a callback appears in `reports` but not here, so the two lists may
            // differ in length and their indexes need not match.
            if (done) {
                r.pendingReports.push_back(std::move(done));
            }
        }
    };
    struct Dialogs : IDialogs {
        RecordingServices& r;
        explicit Dialogs(RecordingServices& r) : r(r) {}
        void message(const DialogMessage& m) override {
            // For id "p1", text "Hi" and `queued` set, the line reads "popup p1 Hi queued".
            r.events.push_back("popup " + m.popupId + " " + m.text + (m.queued ? " queued" : ""));
            r.messages.push_back(m);
        }
        void error(const std::string& code, const std::string& title, const std::string&,
                   const std::string& id) override {
            // The unnamed third string is left out of the line.
            r.events.push_back("error " + code + " " + title + " " + id);
        }
        void askYesNo(const std::string& messageId, const std::string&, const std::string&,
                      const std::string&, const std::string& id, Answer done) override {
            r.events.push_back("ask " + messageId + " " + id);
            // Answered inside the call with the current `answer`, so set that before the code
            // under test asks. Lines the callback writes follow the "ask" line.
            if (done) {
                done(r.answer);
            }
        }
    };
    struct Root : IRootLayer {
        RecordingServices& r;
        explicit Root(RecordingServices& r) : r(r) {}
        void wait(const std::string& textId) override {
            // Checked at each call, so a test can silence the spinner for just a part of its run;
            // "lock" is written regardless.
            if (r.recordWaits) {
                r.events.push_back("wait " + textId);
            }
        }
        void stopWait() override {
            if (r.recordWaits) {
                r.events.push_back("stopWait");
            }
        }
        void lock() override { r.events.push_back("lock"); }
        void hideConnectionWarning() override {}
    };
    // The application object, in every slot that its concerns have.
    struct App : IShellInfo,
                 ILaunchInfo,
                 IShell,
                 IBrowser,
                 IDeviceIdentity,
                 IWatchdog,
                 ILanguageSwitch {
        // One object serves seven interfaces, and its state lives in the outer struct, where the
        // test can reach it.
        RecordingServices& r;
        explicit App(RecordingServices& r) : r(r) {}
        std::string version() const override { return r.version; }
        std::string mobileVersion() const override { return "0"; }
        std::string appPlatform() const override { return r.platform; }
        std::string appProvider() const override { return r.provider; }
        std::string versionName() const override { return ""; }
        bool mobileSimulatorActive() const override { return false; }
        double startingTime() const override { return r.startingTime; }
        // Written back to the field, so `startingTime` returns it from then on and the test can
        // read it, without a line in `events`.
        void setStartingTime(double ms) override { r.startingTime = ms; }
        double lastInvoke() const override { return r.lastInvoke; }
        rt::Value lastInvokeEvent() const override { return r.lastInvokeEvent; }
        // Hands out the struct's own signal, so emitting `invoked` from the test reaches listeners
        // connected through this interface.
        rt::Signal<>& invoked() override { return r.invoked; }
        rt::Value launchParameter(const std::string& key) const override {
            return r.launchParameters[key];
        }
        void clearLaunchParameter(const std::string& key) override {
            // Removes the key from `launchParameters` itself, so the test sees which parameters
            // have been consumed.
            r.launchParameters.asObject().erase(key);
        }
        void forceReloadGame() override { r.events.push_back("forceReloadGame"); }
        void exitApplication(bool confirm) override {
            // Confirming gives "exitApplication true", otherwise "exitApplication false".
            r.events.push_back(std::string("exitApplication ") + (confirm ? "true" : "false"));
        }
        void setLoadingText(const std::string&) override {}
        // The callback is dropped without being called, here and in `getDeviceProperties`: code
        // that waits for either answer does not proceed.
        void getDeviceId(std::function<void(const std::string&)>) override {}
        void getDeviceProperties(std::function<void(const rt::Value&)>) override {}
        void setGlobalValue(const std::string& key, const rt::Value& value) override {
            // Kept by key and not written to `events`; a later value for the same key replaces the
            // earlier one.
            r.globals.set(key, value);
        }
        void switchLang(const std::string& lang, std::function<void()> done) override {
            r.events.push_back("switchLang " + lang);
            // Completes at once, after the line is written, so what follows the switch is recorded
            // behind it.
            if (done) {
                done();
            }
        }
        void openURL(const std::string& url, const rt::Value&, bool) override {
            r.events.push_back("openURL " + url);
        }
    };

    void install() {
        // The same instance goes into seven slots. It refers to `*this`, so the struct must stay
        // at its address while installed: no copy or move takes over the recording.
        auto app = std::make_shared<App>(*this);
        ShellInfo::install(app);
        LaunchInfo::install(app);
        Shell::install(app);
        Browser::install(app);
        DeviceIdentity::install(app);
        Watchdog::install(app);
        LanguageSwitch::install(app);
        // The qualifier is needed because the nested `Reports` and `Dialogs` hide the namespace's
        // classes of the same names.
        velto::Reports::install(std::make_shared<Reports>(*this));
        velto::Dialogs::install(std::make_shared<Dialogs>(*this));
        RootLayer::install(std::make_shared<Root>(*this));
    }

    // Static, so cleanup needs no instance.
    static void uninstall() {
        ShellInfo::reset();
        LaunchInfo::reset();
        Shell::reset();
        Browser::reset();
        DeviceIdentity::reset();
        Watchdog::reset();
        LanguageSwitch::reset();
        velto::Reports::reset();
        velto::Dialogs::reset();
        RootLayer::reset();
        // From here on the slots are ones `install` does not fill; resetting them clears what a
        // test put there itself, such as its own `HomePopups`.
        WayInPopups::reset();
        HomePopups::reset();
        BuddyPing::reset();
        HttpCalls::reset();
        SessionRenewal::reset();
    }

    // Answers the oldest pending report.
    void answerReport(const rt::Value& reply) {
        // With nothing pending the reply is discarded, not kept for a later report.
        if (pendingReports.empty()) {
            return;
        }
        // Taken out of the list before it is called: the callback may send another report, which
        // appends to `pendingReports` and could move its elements. With A and B pending, A's
        // follow-up lands behind B.
        auto done = std::move(pendingReports.front());
        pendingReports.erase(pendingReports.begin());
        done(reply);
    }
};

}  // namespace velto::test
