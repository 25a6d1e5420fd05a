#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"

namespace velto {

// One player's profile. Player::me() is the player logged in on this device; the live game
// builds the others from the game server's player objects.
class Player : public std::enable_shared_from_this<Player> {
  public:
    using Xml = std::shared_ptr<const pugi::xml_document>;
    using XmlCallback = std::function<void(const Xml&)>;
    using ErrorCallback = std::function<void(const rt::Value& error)>;

    // What the experience bar shows for an amount of experience.
    struct XPData {
        double xp = 0;
        double xpPrev = 0;
        std::optional<double> xpNext;  // none at the top level
        double xpToNext = 0;           // not a number at the top level
        double delta = 0;              // the part of the level done; not a number at the top
        int level = 1;
    };

    // Newer ranking fetches than this are served from the held ranking.
    static constexpr double RANKING_CACHE_MS = 30000;
    // How long a ranking fetch waits for the friends registry before it goes anyway.
    static constexpr double FRIENDS_WAIT_MS = 10000;

    // A new record, then updateProps(values, true).
    static std::shared_ptr<Player> create(const rt::Value& values = {});

    // A player seated by a live game from the game server's record: `avatarProps` is
    // re-encoded as JSON text and `mobile` is true only for the text "true"; then every known
    // key is copied.
    static std::shared_ptr<Player> fromGameRecord(const rt::Value& record);

    // The local player; never null.
    static const std::shared_ptr<Player>& me();
    // A fresh player when given none (the disconnection).
    static void setMe(std::shared_ptr<Player> player);
    static rt::Signal<>& updated();
    // While true no profile request leaves (the rounds of a live game).
    static inline bool getInfoLocked = false;

    // Copies each key onto the member of that name; unknown keys and values that do not fit
    // are skipped. The local player then announces the change when `notify`.
    void updateProps(const rt::Value& values, bool notify = true);
    // Applies a profile reply.
    void updateFromXML(const pugi::xml_document& reply, bool notify = true);

    static XPData getXPData(std::optional<double> xp = std::nullopt);
    static std::string getLevelName(std::optional<int> level = std::nullopt,
                                    std::optional<std::string> gender = std::nullopt);
    std::string getFullLevelName(std::optional<int> level = std::nullopt) const;
    int getNumItemsOf(const rt::Value& item) const;
    std::string toString() const;

    // The profile refresh chain; callback(reply), errorCallback(error value).
    void getInfos(XmlCallback callback = {}, ErrorCallback errorCallback = {}, bool option1 = true,
                  bool option2 = true, bool option3 = true);
    // Events, then news, device report and network test.
    void getInfosPlus(std::function<void()> continuation = {}, ErrorCallback errorCallback = {});
    void refreshTokens();
    // A text is the configuration key holding the event id; a number is the id.
    void burnEvent(const rt::Value& event, bool send = true);
    bool getEvent(const rt::Value& event) const;
    // The weekly friends ranking; true when it fetches, false when the held one answers.
    bool getRanking(std::function<void()> callback, bool force = false,
                    std::function<void()> errorCallback = {});
    void savePseudo(const std::string& pseudo, std::function<void(const rt::Value&)> callback = {},
                    ErrorCallback errorCallback = {});
    void rateApp(int rate, const rt::Value& comment, bool goToStore, bool dontAskAgain = false,
                 const rt::Value& origin = rt::Value::null());

    // The display pseudo: the stored one without the user id's digits.
    std::string pseudo() const;
    void setPseudo(const std::string& text) { _pseudo = text; }
    // The avatar's sex when there is an avatar description, else the stored gender.
    std::string gender() const;
    void setGender(std::optional<std::string> g) { _gender = std::move(g); }
    bool isMe() const;

    // Counters the live game and the game screen raise between replies.
    void addStat(const std::string& counter, double n = 1);
    void addTopicAnswer(int topic);

    // Tests: a fresh local player and class state.
    static void resetForTests();

    int AMFUserId = 0;
    std::string _pseudo;
    std::string fullName;
    int xp = 0;
    int level = 1;
    int nbTokens = 0;
    int nbCoins = 0;
    int nbMasters = 0;
    int nbRiravi = 0;
    bool mobile = false;
    std::optional<std::string> _gender = "M";
    std::optional<std::string> country;
    std::optional<std::string> avatarProps;
    std::optional<std::string> geoLang;
    // "E" + event id for each burned event; none until loaded.
    std::optional<std::set<std::string>> events;
    // The one-shot events were asked for and have not been answered (or failed) yet.
    bool eventsPending() const { return eventsPending_; }
    std::optional<std::string> fuid;
    std::optional<std::string> surveyUrl;
    int surveyId = 0;
    bool hasRatedVersion = false;
    Xml ranking;
    int rankDiff = 0;
    // Last week's final standing: a document whose root is the WEEKLY_RANKING element.
    Xml weeklyResult;
    double dtNextToken = 0;
    // A profile reply has filled this player in: until then its figures are only defaults.
    bool infoLoaded = false;
    std::optional<std::vector<std::string>> savePics;
    bool offersEnabled = false;
    int nbPrivateGameTokens = 0;
    int VIPLevel = 0;
    std::optional<std::string> email;
    bool isAdmin = false;
    double rating = 0;
    // nbGames ... nbPrivateGamesCreated and topics (a list by topic id).
    rt::Value stats = rt::Value::object();

  private:
    bool eventsPending_ = false;
    Player() = default;

    bool setMember(const std::string& key, const rt::Value& value);
    void sendDeviceReport();
    void fetchRanking(std::function<void()> callback, std::function<void()> errorCallback);
    static std::string eventKey(const rt::Value& event);

    // The avatar sex is drawn once per description, so two reads agree.
    mutable std::optional<std::string> sexeOf_;
    mutable std::string sexeFor_;
};

using PlayerPtr = std::shared_ptr<Player>;

}  // namespace velto
