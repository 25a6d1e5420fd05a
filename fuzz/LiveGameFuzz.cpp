// A game server's stream of messages played against a live game: each extension response is a
// command the game acts on (players seated, questions, buzzes, answers, results, the end), with
// time passing between messages so that the game's own timers run.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "classes/ExtensionMessage.h"
#include "classes/GameData.h"
#include "classes/IGameConnection.h"
#include "classes/LiveGame.h"
#include "classes/Player.h"
#include "platform/core/Clock.h"
#include "platform/core/Diagnostics.h"
#include "platform/net/HttpTransport.h"
#include "platform/realtime/RealtimeClient.h"
#include "remoting/CallManager.h"
#include "remoting/ServiceManager.h"
#include "utils/Config.h"
#include "utils/Updater.h"

namespace {

// The game room, joined; what the game sends goes nowhere.
class Connection : public velto::IGameConnection {
  public:
    void sendCommand(const std::string&, const rt::Value&) override {}
    bool loggedIn() const override { return true; }
    void rejoin(double) override {}
    void disconnect() override {}
    CommandSignal& onCommandReceived() override { return commands; }
    rt::Signal<>& onGameJoined() override { return joined; }
    FailureSignal& onConnectionFailed() override { return failed; }

    CommandSignal commands;
    rt::Signal<> joined;
    FailureSignal failed;
};

// Requests are taken and never answered.
class SilentTransport : public rt::HttpTransport {
  public:
    Handle send(rt::HttpRequest, Callback) override { return ++next_; }
    void cancel(Handle) override {}

  private:
    Handle next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static rt::ManualClock clock{1'000'000};
    static SilentTransport transport;
    static bool ready = [] {
        rt::Diagnostics::setSink([](rt::Diagnostics::Level, const std::string&) {});
        rt::Clock::install(&clock);
        rt::HttpTransport::install(&transport);
        velto::Updater::init({}, false);
        velto::Config::setValue("DEFAULT_LAG", 500);
        velto::Config::setValue("MIN_BUZZ_TIME", 300);
        return true;
    }();
    (void)ready;
    auto me = velto::Player::create();
    me->AMFUserId = 1234;
    me->_pseudo = "1234Bob";
    velto::Player::setMe(me);
    velto::CallManager::setup("http://svc.test/", 2, 10000);
    velto::ServiceManager::init("http://svc.test/gateway", 10000, 0, 8);
    velto::ServiceManager::setDebugOutput({});
    velto::ServiceManager::setErrorOutput({});
    {
        Connection connection;
        velto::LiveGame game(velto::GameData(), connection);
        rt::RealtimeClient client;
        client.setMaxMessageSize(64 * 1024);
        client.onExtensionResponse.add(
            [&](const std::string&, const rt::Value& response, rt::XtProtocol protocol) {
                velto::ExtensionMessage message = velto::ExtensionMessage::read(response, protocol);
                if (!message.command.empty()) {
                    connection.commands.dispatch(message.command, message.params);
                }
                // A frame between messages.
                clock.advance(100);
                velto::Updater::update();
            });
        client.feed(reinterpret_cast<const char*>(data), size);
        // The game's later timers run out before it goes.
        for (int frame = 0; frame < 10; ++frame) {
            clock.advance(2000);
            velto::Updater::update();
        }
    }
    velto::Updater::timer().clearAllEvents();
    velto::ServiceManager::reset();
    velto::CallManager::reset();
    velto::Player::resetForTests();
    return 0;
}
