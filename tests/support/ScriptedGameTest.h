#pragma once

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classes/Extract.h"
#include "classes/LiveGame.h"
#include "classes/SFSGame.h"
#include "platform/core/FramePumps.h"
#include "realtime/QuestionBank.h"
#include "support/ApplicationTest.h"

namespace velto::test {

// The application against the development server's scripted game: the director's steps and the
// player's commands reach the server in order, and every frame waits, on a still clock, for
// the server to answer all that was sent before it, so that a run's pictures are the same
// whatever the machine's load. The player knows every track of the server's bank by ear.
class ScriptedGameTest : public ApplicationTest {
  protected:
    void frame() override {
        syncWithServer();
        ApplicationTest::frame();
    }
    void syncWithServer() {
        rt::RealtimeClient* sfs = SFSGame::sfs();
        if (!sfs || !sfs->isConnected() || !SFSGame::loggedIn()) {
            return;
        }
        if (!syncing.valid()) {
            syncing = SFSGame::onCommandReceived().add(
                [this](const std::string& command, const rt::Value& params) {
                    if (command == "devSynced") {
                        synced = std::max(synced, params["n"].toInt());
                    }
                });
        }
        const int n = ++syncs;
        sfs->sendXtMessage(SFSGame::EXTENSION, "devSync", rt::Value::object({{"n", n}}),
                           rt::XtProtocol::Json);
        for (int i = 0; i < 5000 && synced < n && sfs->isConnected(); ++i) {
            pollfd fd{sfs->nativeHandle(), POLLIN, 0};
            poll(&fd, 1, 1);
            rt::FramePumps::runAll();
        }
    }
    // One step of the scripted director, taken in order with the player's own commands.
    void directorStep() {
        SFSGame::sendCommand("devStep", rt::Value::object());
        frame();
    }

    // What the player answers to the question playing now.
    static std::string answerHeard(const LiveGame& game) {
        const auto& extract = game.currentExtract();
        if (!extract) {
            return {};
        }
        for (const auto& t : devserver::QuestionBank::tracks()) {
            if (t.trackId == extract->trackId) {
                return extract->questType == 1 ? t.artist : t.title;
            }
        }
        return {};
    }
    // The pointer leaves the screen's controls, so that no hover look lingers in a picture.
    void pointerAside() { host.stage().pointerMove(799, 479); }
    void pressKey(std::uint32_t code) {
        host.stage().keyDown(code, code);
        frame();
        host.stage().keyUp(code, code);
    }
    // The stage as a picture in $VELTO_SCREENSHOTS, when set.
    void screenshot(const std::string& name) {
        if (const char* out = std::getenv("VELTO_SCREENSHOTS")) {
            host.step(1);
            host.writePng(std::string(out) + "/" + name + ".png");
        }
    }

    rt::ScopedConnection syncing;
    int syncs = 0, synced = 0;
};

}  // namespace velto::test
