#pragma once

#include <atomic>
#include <memory>

#include "DevComponent.h"
#include "realtime/BuddyZone.h"
#include "realtime/GameZone.h"
#include "realtime/RealtimeServer.h"

namespace devserver {

// The real-time servers of the development server: the game zone and the buddy zone, each on
// a loopback port of its own (0 picks a free one), announced in the state for getConfig.
class RealtimeZones : public DevComponent {
  public:
    RealtimeZones(int gamePort = 0, int buddyPort = 0);
    ~RealtimeZones() override;

    // "checkTempAnswer": whether the caller's typed-answer box stays open (TempAnswerCheck).
    void install(DevServer& server) override;
    bool start(DevServer& server) override;
    void stop() override;

    RealtimeServer& gameServer() { return *gameServer_; }
    GameZone& gameZone() { return *gameZone_; }
    RealtimeServer& buddyServer() { return *buddyServer_; }
    BuddyZone& buddyZone() { return *buddyZone_; }
    int gamePort() const { return gameServer_ ? gameServer_->port() : 0; }
    int buddyPort() const { return buddyServer_ ? buddyServer_->port() : 0; }

    // Nine letters in camel case from the secure random source.
    static std::string freshTakeOverWord();

  private:
    int wantedGamePort_;
    int wantedBuddyPort_;
    std::unique_ptr<GameZone> gameZone_;
    std::unique_ptr<BuddyZone> buddyZone_;
    std::unique_ptr<RealtimeServer> gameServer_;
    std::unique_ptr<RealtimeServer> buddyServer_;
    // The game zone may be looked at from the gateway's threads once this is set.
    std::atomic<bool> running_ = false;
};

}  // namespace devserver
