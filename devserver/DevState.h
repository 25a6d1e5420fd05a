#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "store/Database.h"

namespace devserver {

// What the development server knows and what tests may change through the control endpoint,
// kept in its database (one table or more per area) and shared by the threads of every
// listener. What the players hold lasts from run to run; the test controls and the configuration
// overrides last for one run (a start clears them); the ports, the take-over word and the steps
// asked of the scripted games belong to the running process and stay in memory.
class DevState {
  public:
    // `databaseFile` empty: a private in-memory database that ends with the object.
    explicit DevState(std::filesystem::path dataDir,
                      const std::filesystem::path& databaseFile = {});

    const std::filesystem::path& dataDir() const { return dataDir_; }
    // For the areas that keep tables of their own.
    Database& database() { return db_; }

    // Session keys (the client's authKey) and the user each belongs to. The store holds each
    // key's digest only: its file gives nobody a key to log in with.
    void addSession(const std::string& key, double userId);
    static std::string sessionDigest(const std::string& key);
    void removeSession(const std::string& key);
    std::optional<double> sessionUser(const std::string& key) const;
    // Whether some known session belongs to that user (the real-time logins name the user,
    // not the key).
    bool hasUserSession(double userId) const;

    bool maintenance() const;
    void setMaintenance(bool on);
    // The next n getConfig calls fail.
    void setFailGetConfig(int n);
    // True when this call is one of them (and counts it).
    bool takeGetConfigFailure();
    // Delay before every reply of the HTTP service and the gateway.
    int slowMs() const;
    void setSlowMs(int ms);

    // Pause between the pieces of a streamed extract, to slow its download down.
    int extractDelayMs() const;
    void setExtractDelayMs(int ms);
    // The extract failures the clients reported ("getmusic/setExtractError"), oldest first; the
    // newest 1000 are kept.
    void addExtractError(rt::Value report);
    rt::Array extractErrors() const;

    // Configuration keys answered by getConfig over the built-in ones; a null value removes
    // the key from the reply.
    void setConfigOverride(const std::string& key, rt::Value value);
    void clearConfigOverrides();
    // A copy, safe to use outside the lock.
    rt::Object configOverrides() const;

    // Ports of the real-time listeners, announced in the configuration.
    int gamePort() const;
    void setGamePort(int port);
    int buddyPort() const;
    void setBuddyPort(int port);

    // Games created from now on run in scripted mode (each step on request) or in playing
    // mode (real delays).
    bool gameScripted() const;
    void setGameScripted(bool on);
    // Steps asked of the scripted games; the game server takes them all at once.
    void requestGameSteps(int n);
    int takeGameSteps();
    // The word with which a buddy login replaces another login under the same name; announced
    // by getConfig, empty while no buddy server runs.
    std::string buddyTakeOverWord() const;
    void setBuddyTakeOverWord(std::string word);

    // The game server answers its debug command ("getCorrectAnswer") only in debug mode.
    bool gameDebug() const;
    void setGameDebug(bool on);
    // The bots' chance to answer right in games created from now on, from 0 to 1; below 0
    // each bot has its own.
    double botSkill() const;
    void setBotSkill(double skill);

    // What each user holds to pay for games, shared by the profile services and the game
    // server, which charges a game when it starts.
    struct Wallet {
        int tokens = 20;
        int coins = 100;
        int masters = 0;
    };
    Wallet wallet(double userId) const;
    void setWallet(double userId, Wallet wallet);
    // Takes `amount` of a currency ("TOKEN", "COIN" or "MASTER"); false, taking nothing, when
    // the user holds less.
    bool spend(double userId, const std::string& currency, int amount);
    // The playlists a user has unlocked, which the game server plays for them.
    void markUnlocked(double userId, const std::string& playlistId);
    bool isUnlocked(double userId, const std::string& playlistId) const;
    std::set<std::string> unlockedPlaylists(double userId) const;
    // The abuse reports of the games ({gameId, reporterId, suspectId}) and the private-game
    // notifications ({userId, nsid, url, userList}), oldest first; the newest 1000 of each are
    // kept.
    void addAbuseReport(rt::Value report);
    rt::Array abuseReports() const;
    void addPrivateNotification(rt::Value notification);
    rt::Array privateNotifications() const;
    // The users who hold a session, in id order.
    std::vector<double> sessionUsers() const;
    // Token and coin balances that every account takes on its next call; a serial above 0
    // counts the settings, so an account applies each one once.
    struct Credits {
        std::optional<int> tokens, coins;
        int serial = 0;
    };
    void setCredits(std::optional<int> tokens, std::optional<int> coins);
    Credits credits() const;

    // Each user's experience, the same for the profile services and the game server, which
    // adds a game's gain as it sends the result.
    double experience(double userId) const;
    // Adds `gain` to the user's experience; returns the experience before it.
    double addExperience(double userId, double gain);
    // The games each user has finished and won, kept like the experience: the game server
    // counts a result as it sends it and the profile reports the counts.
    struct Record {
        int games = 0;
        int wins = 0;
    };
    Record gameRecord(double userId) const;
    // Counts one finished game; returns the record before it.
    Record addGame(double userId, bool won);

    // Codes of private games, upper case, with the playlist each one plays.
    struct PrivateGame {
        std::string nsId;
        std::string playlistLbl;
    };
    void addPrivateGame(const std::string& code, std::string playlistLbl);
    std::optional<PrivateGame> privateGame(const std::string& code) const;

    // Buddy lists: who is whose buddy, and the requests not answered yet.
    void addBuddies(double a, double b);
    // Ends the two users' friendship and any request between them.
    void removeBuddies(double a, double b);
    bool areBuddies(double a, double b) const;
    // In id order.
    std::vector<double> buddiesOf(double userId) const;
    void addBuddyRequest(double from, double to);
    bool hasBuddyRequest(double from, double to) const;

    // What the uploads of one kind ("report", "image") were, not their bytes; the newest
    // `kept` of each kind are kept.
    struct Upload {
        int id = 0;
        std::string summary;  // a report's "ext", an image's type and name
        std::string userId;
        std::string contentType;
        std::size_t bytes = 0;
    };
    // The upload's id, one sequence over every kind.
    int addUpload(const std::string& kind, const Upload& upload, std::size_t kept);
    // Oldest first.
    std::vector<Upload> uploads(const std::string& kind) const;

  private:
    double control(const char* name, double otherwise) const;
    void setControl(const char* name, double value);

    const std::filesystem::path dataDir_;
    // Open for every method, the const ones too: a read is a transaction like any other.
    mutable Database db_;
    mutable std::mutex processMutex_;
    int gamePort_ = 9339;
    int buddyPort_ = 9340;
    int gameSteps_ = 0;
    std::string takeOverWord_;
};

}  // namespace devserver
