#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/IDialogs.h"
#include "classes/IRootLayer.h"
#include "classes/IWayInPopups.h"
#include "utils/IReports.h"

namespace velto::test {

// What the way into a game opens or asks for (its popups, the dialogs, the spinner, the
// reports), as one "kind:detail" line each in `seen`. The popups that answer answer at once
// with the values set here; the join-by-code popup keeps its answer for the test.
class WayInRecorder : public IWayInPopups, public IDialogs, public IRootLayer, public IReports {
  public:
    explicit WayInRecorder(std::vector<std::string>& seen) : seen(seen) {}

    // Puts it in place of the way-in popups, the dialogs, the root layer and the reports.
    static std::shared_ptr<WayInRecorder> install(std::vector<std::string>& seen) {
        auto recorder = std::make_shared<WayInRecorder>(seen);
        WayInPopups::install(recorder);
        Dialogs::install(recorder);
        RootLayer::install(recorder);
        Reports::install(recorder);
        return recorder;
    }

    void showPlaylists() override { seen.push_back("playlists"); }
    void showJoinPrivateGame(const std::optional<std::string>& code, bool skip, bool queued,
                             std::function<void(std::optional<GameData>)> done) override {
        seen.push_back("joinByCode:" + code.value_or("") + (skip ? ":skip" : "") +
                       (queued ? ":queued" : ":now"));
        joinByCodeDone = std::move(done);
    }
    void showFriendsCenter() override { seen.push_back("friends"); }
    void showAllPlaylists(bool isPrivate) override {
        seen.push_back(isPrivate ? "all:private" : "all");
    }
    void showUnlockPlaylist(const std::string& id, bool isPrivate) override {
        seen.push_back("unlock:" + id + (isPrivate ? ":private" : ""));
    }
    void showNoCredit(const std::string& origin, std::function<void()>) override {
        seen.push_back("noCredit:" + origin);
    }
    void showNetwork(IWayInPopups::Answer done) override {
        seen.push_back("network");
        done(networkAnswer);
    }
    void showSavePseudo(std::function<void(bool)> done) override {
        seen.push_back("savePseudo");
        done(pseudoSaved);
    }

    void message(const DialogMessage& m) override { seen.push_back("message:" + m.text); }
    void error(const std::string& code, const std::string& title, const std::string& button,
               const std::string& id) override {
        seen.push_back("error:" + code + ":" + title + ":" + button + ":" + id);
    }
    void askYesNo(const std::string&, const std::string&, const std::string& yes,
                  const std::string& no, const std::string& id, IDialogs::Answer done) override {
        seen.push_back("yesno:" + id + ":" + yes + "/" + no);
        done(yesNoAnswer);
    }

    void wait(const std::string& id) override { seen.push_back("wait:" + id); }
    void stopWait() override { seen.push_back("stopWait"); }
    void lock() override { seen.push_back("lock"); }
    void hideConnectionWarning() override {}

    void send(const std::string& type, Done done) override {
        seen.push_back("report:" + type);
        if (done) {
            done(rt::Value());
        }
    }

    std::vector<std::string>& seen;
    std::string networkAnswer = "ok";
    std::string yesNoAnswer = "yes";
    bool pseudoSaved = true;
    std::function<void(std::optional<GameData>)> joinByCodeDone;
};

}  // namespace velto::test
