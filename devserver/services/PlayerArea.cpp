/*
 * Answers the calls about a player: device login and friends upload on the JSON service, and
 * profile, events, news, wallet, friends, rankings, pseudo and rating on the remoting gateway. A
 * login creates the session key that later calls are checked against. Each gateway handler is
 * wrapped by guarded, which checks the user, opens the account and passes the handler a copy of it
 * inside one transaction. The handlers build their replies from that copy, from the state and from
 * fixed sample data, and write back through the one PlayerAccounts object that they share.
 */
#include "services/PlayerArea.h"

#include <sys/random.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include <pugixml.hpp>

#include "DevServer.h"
#include "ExperienceSteps.h"
#include "services/AvatarArea.h"
#include "services/PlayerAccounts.h"

namespace devserver {

namespace {

using Account = PlayerAccounts::Account;

// A session key from the system's secure random source.
std::string freshKey() {
    // The 16 bytes become a key of 32 hexadecimal digits.
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may deliver fewer bytes than asked, so each round requests only the rest and
        // writes it behind what has already arrived.
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) {
            // Throwing here keeps a partly filled buffer from ever becoming a key.
            throw std::runtime_error("no random source");
        }
        got += static_cast<std::size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string key;
    // Each byte gives two digits, high half first: 0xa7 has 10 in the upper four bits and 7 in the
    // lower four, which appends "a7". The unsigned type keeps the shifted value between 0 and 15,
    // inside the digit table.
    for (unsigned char b : bytes) {
        key += hex[b >> 4];
        key += hex[b & 15];
    }
    return key;
}

// Writes the document as one unindented string without an XML declaration, the form in which
// getInfo and getRanking return it.
std::string xmlText(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

int levelOf(int xp) {
    return ExperienceSteps::levelOf(xp);
}

// Puts the user id's digits in front of the chosen pseudo, so user 1001 with "Zed" gives
// "1001Zed". An account without a pseudo gives an empty string, not the bare digits, so the two
// cases stay distinguishable.
std::string storedPseudo(const Account& a) {
    return a.pseudo.empty() ? std::string() : std::to_string(a.userId) + a.pseudo;
}

// Builds the profile as XML, mixing stored values with fixed ones. Pseudo, experience, level,
// avatar, rating flag, token balance and the two game counts follow the player; the remaining
// attributes are the same for everyone.
std::string getInfoReply(const Account& a, const DevState::Wallet& wallet,
                         const DevState::Record& record, const std::string& avatar) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("GET_INFO");
    root.append_attribute("OK") = "Y";
    pugi::xml_node info = root.append_child("PLAYER_INFO");
    // pugixml copies the text it is given, so the temporary strings passed in below may go away
    // after each call.
    auto set = [](pugi::xml_node n, const char* name, const std::string& value) {
        n.append_attribute(name) = value.c_str();
    };
    set(info, "PSEUDO", storedPseudo(a));
    set(info, "XP", std::to_string(a.xp));
    set(info, "XP_LVL", std::to_string(levelOf(a.xp)));
    set(info, "AVATAR", avatar);
    set(info, "GENDER", "M");
    set(info, "COUNTRY", "FR");
    set(info, "GEO_LANGUAGE", "en");
    set(info, "STATUS", "1");
    set(info, "HAS_RATED", a.ratings > 0 ? "Y" : "N");
    set(info, "RATING", "1200.5");
    set(info, "OFFERS_ENABLED", "N");
    set(info, "ADS_ENABLED", "N");
    set(info, "PRIVATE_GAME_TOKENS", "1");
    set(info, "VIP_LEVEL", "0");
    set(info, "NB_CREDITS", std::to_string(wallet.tokens));
    set(info, "CAN_PLAY_FLG", "Y");
    set(info, "ADMIN_FLG", "N");
    set(info, "SWF_VERSION", "0");
    set(info, "MIN_SWF_VERSION", "0");
    set(info, "DEL_FLG", "N");
    set(info, "DISPLAY_INVITE_POPUP", "N");
    pugi::xml_node stats = root.append_child("PLAYER_INFO_STATS");
    set(stats, "NB_GAMES", std::to_string(record.games));
    set(stats, "NB_GAMES_WON", std::to_string(record.wins));
    set(stats, "NB_QUEST", "30");
    set(stats, "NB_CORRECT_ANSWER", "12");
    set(stats, "TOPICS", "0,4,8");
    set(stats, "SKIP_LOGIN_PAGE", "Y");
    // These two elements are sent empty, as placeholders in the reply's structure.
    root.append_child("CONFIG");
    root.append_child("LOCAL_NOTIFS");
    return xmlText(doc);
}

// A ranking's rows, most experience first; the player climbs as games bring experience.
template <class Row>
void byExperience(std::vector<Row>& rows) {
    // The sort is stable, so rows with equal experience keep the order of the caller's list. That
    // order therefore decides ties in both rankings.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& x, const Row& y) { return x.xp > y.xp; });
}

// Ranks the player between two fixed entries and returns the table as XML. The old rank and the
// reward belong to the entry and move with it, so they do not depend on the new rank.
std::string weeklyRanking(const Account& a) {
    pugi::xml_document doc;
    pugi::xml_node w = doc.append_child("RANKING").append_child("WEEKLY_RANKING");
    auto row = [&](int userId, int rank, int oldRank, int xp, int reward) {
        pugi::xml_node f = w.append_child("FRIEND");
        f.append_attribute("USER_ID") = userId;
        f.append_attribute("RANK") = rank;
        // The attribute is left out when there is no earlier rank, which 0 or less stands for.
        if (oldRank > 0) {
            f.append_attribute("OLD_RANK") = oldRank;
        }
        f.append_attribute("XP") = xp;
        f.append_attribute("REWARD") = reward;
    };
    struct Entry {
        int userId, oldRank, xp, reward;
    };
    // With 40 experience the player ties with the last entry and stays ahead of it, being listed
    // earlier. With 500 the player stays behind the first entry, and 501 is needed to lead.
    std::vector<Entry> entries = {{PlayerArea::FRIEND_USER_ID, 2, 500, 10},
                                  {a.userId, 3, a.xp, 5},
                                  {PlayerArea::BUDDY_USER_ID, 1, 40, 0}};
    byExperience(entries);
    int rank = 0;
    for (const Entry& e : entries) {
        // The rank is raised before use, so the first row gets 1.
        row(e.userId, ++rank, e.oldRank, e.xp, e.reward);
    }
    return xmlText(doc);
}

rt::Value rankingRow(int userId, int rank, const std::string& pseudo, int xp, bool isFriend) {
    return rt::Value::object({{"userId", userId},
                              {"rank", rank},
                              {"pseudo", pseudo},
                              {"xp", xp},
                              {"fuid", ""},
                              {"isFriend", isFriend}});
}

// Builds two tables: a global one, where the player is shown at rank 120 whatever the experience,
// and a weekly one that is sorted. Both show the pseudo without the user id's digits, or "guest"
// while none has been chosen.
rt::Value generalRanking(const Account& a) {
    std::string me = a.pseudo.empty() ? "guest" : a.pseudo;
    rt::Value global = rt::Value::object(
        {{"myRank", 120},
         {"nextUpdate", 3600},
         {"ranking", rt::Value::array({rankingRow(1, 1, "Top", 99000, false),
                                       rankingRow(a.userId, 120, me, a.xp, false)})}});
    // The week's top: the player takes the place its experience gives among the others.
    struct Entry {
        int userId;
        std::string pseudo;
        int xp;
        bool isFriend;
    };
    // The player is listed last and so loses every tie. With 300 experience the order is 500, 420,
    // 300, 260, 90 and the rank is 3; with exactly 420 the player comes after Rex and is again
    // third.
    std::vector<Entry> entries = {{PlayerArea::FRIEND_USER_ID, "Ann", 500, true},
                                  {900101, "Rex", 420, false},
                                  {900102, "Nova", 260, false},
                                  {900103, "Luz", 90, false},
                                  {a.userId, me, a.xp, false}};
    byExperience(entries);
    rt::Value rows = rt::Value::array();
    int myRank = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        int rank = static_cast<int>(i) + 1;
        rows.push(rankingRow(entries[i].userId, rank, entries[i].pseudo, entries[i].xp,
                             entries[i].isFriend));
        // The player's place is known only after sorting, so it is picked up here for the myRank
        // field of the weekly table.
        if (entries[i].userId == a.userId) {
            myRank = rank;
        }
    }
    rt::Value week = rt::Value::object(
        {{"myRank", myRank},
         {"nextUpdate", 600},
         {"ranking", rows},
         {"lastRanking", rt::Value::array({rankingRow(2, 1, "Last", 800, false)})},
         {"lastRank", 0}});
    return rt::Value::object({{"global", global}, {"week", week}});
}

// Returns the same three lists to every player. Registered friends and buddies carry a user id,
// while an unregistered friend is known only by its fuid. The two user ids are the ones used in
// the weekly ranking, so the replies agree with each other; a changed id should stay shared
// between them.
rt::Value friendsReply() {
    auto entry = [](std::initializer_list<std::pair<std::string, rt::Value>> e) {
        return rt::Value::object(e);
    };
    return rt::Value::object(
        {{"registered", rt::Value::array({entry({{"userId", PlayerArea::FRIEND_USER_ID},
                                                 {"fuid", "dev-fuid-1"},
                                                 {"pseudo", "Ann"},
                                                 {"firstName", "Ann"},
                                                 {"fullName", "Ann Dev"},
                                                 {"lastInvite", 0},
                                                 {"newFriendTokens", -1}})})},
         {"unregistered", rt::Value::array({entry({{"fuid", "dev-fuid-2"},
                                                   {"firstName", "Bob"},
                                                   {"fullName", "Bob Dev"},
                                                   {"lastInvite", 0}})})},
         {"buddies",
          rt::Value::array({entry(
              {{"userId", PlayerArea::BUDDY_USER_ID}, {"pseudo", "Cid"}, {"lastInvite", 0}})})}});
}

// Accepts 3 to 20 bytes without control characters, angle brackets, ampersands or double quotes.
// The length counts bytes, not letters: in UTF-8 an accented letter takes two, so "Zé" has length
// 3 and passes.
bool validPseudo(const std::string& p) {
    if (p.size() < 3 || p.size() > 20) {
        return false;
    }
    // Reading the bytes as unsigned matters for the first test. Where char is signed, the bytes of
    // accented letters would be negative, fall below 0x20 and be refused.
    for (unsigned char c : p) {
        if (c < 0x20 || c == 0x7f || c == '<' || c == '>' || c == '&' || c == '"') {
            return false;
        }
    }
    return true;
}

using Handler = std::function<RemotingOutcome(const RemotingCall&, const Account&)>;

// Every remoting call names its user first; the session key must belong to that user. The
// handler runs in the account's transaction, so that calls of one user do not interleave.
RemotingGateway::Handler guarded(std::shared_ptr<PlayerAccounts> accounts, Handler handler) {
    return [accounts, handler](const RemotingCall& call) {
        // NAN equals no number, so a call without arguments ends in the refusal below.
        double claimed = call.args.empty() ? NAN : call.args[0].toNumber();
        // The missing session is tested first, because the comparison dereferences the optional
        // user id.
        if (!call.userId || !(claimed == *call.userId)) {
            return RemotingOutcome::failure("ACCESS_DENIED",
                                            "the session key does not belong to this user");
        }
        return call.state.database().transaction([&](Database&) {
            // Opening the account first makes sure that its row exists and that pending balances
            // are in the wallet before the handler reads either. The copy is taken at this point,
            // so what the handler writes afterwards does not appear in it.
            Account a = accounts->open(static_cast<int>(*call.userId));
            return handler(call, a);
        });
    };
}

}  // namespace

// Registers the handlers on the server's two services. They hold the shared PlayerAccounts by
// shared pointer, which keeps it alive after this function returns; it refers to the server's
// state, which must outlive the handlers.
void PlayerArea::install(DevServer& server) {
    DevState& state = server.state();
    auto players = std::make_shared<PlayerAccounts>(state);

    // This is the call that starts a session, so it takes no user id and checks only the account
    // type and a device id of 1 to 200 bytes. The same device gets the same user id back, with a
    // new key each time.
    server.jsonService().add("go/setPlayerAsync", [players](const JsonRequest& req) {
        std::string deviceId = req.param("deviceId");
        if (req.param("accountType") != "device" || deviceId.empty() || deviceId.size() > 200) {
            return JsonReply::failure("LOGIN_FAILED", 400);
        }
        std::string key = freshKey();
        // The login has to succeed before the reply hands out the key, since it is what records
        // the session.
        int userId = players->login(deviceId, key);
        std::string lang = req.param("language");
        return JsonReply::ok(rt::Value::object(
            {{"userId", userId}, {"authKey", key}, {"ZRLanguage", lang.empty() ? "en" : lang}}));
    });

    server.jsonService().add(
        "go/setFriendsAsync",
        [players](const JsonRequest& req) {
            // This route is not wrapped by guarded, so it compares the named user with the
            // session's user itself. The session's user id is dereferenced directly and must be
            // present here.
            if (rt::Value::stringToNumber(req.param("userId")) != *req.userId) {
                return JsonReply::failure("ACCESS_DENIED", 403);
            }
            // Only the number of repeated data[] fields is kept; their contents are not read.
            int count = static_cast<int>(req.http.get_param_value_count("data[]"));
            players->setFriendsUploaded(static_cast<int>(*req.userId), count);
            return JsonReply::ok(rt::Value::object({{"ok", true}, {"count", count}}));
        },
        true);

    RemotingGateway& gw = server.gateway();
    // The wallet is read after guarded has opened the account, so balances set through the control
    // endpoint already show in this reply.
    gw.add("getInfo", guarded(players, [](const RemotingCall& call, const Account& a) {
               return RemotingOutcome::result(
                   getInfoReply(a, call.state.wallet(a.userId), call.state.gameRecord(a.userId),
                                AvatarArea::storedProps(call.state, a.userId)));
           }));
    // The events come from a set, so the list is in ascending order and holds no event twice.
    gw.add("getEvent", guarded(players, [](const RemotingCall&, const Account& a) {
               rt::Value list = rt::Value::array();
               for (int e : a.events) {
                   list.push(e);
               }
               return RemotingOutcome::result(list);
           }));
    gw.add("burnEvent", guarded(players, [players](const RemotingCall& call, const Account& a) {
               // Without a second argument, event 0 is recorded.
               players->burnEvent(a.userId, call.args.size() > 1 ? call.args[1].toInt() : 0);
               return RemotingOutcome::result(true);
           }));
    // The home screen's rotation (a picture, a text, the week's top five) and one popup; the
    // titles and texts are text ids, so that each language shows its own words.
    gw.add("getNews", guarded(players, [](const RemotingCall&, const Account&) {
               // The ids do not follow the order of the list: the three screens are 1, 3 and 4,
               // and the popup at the end is 2. The ranking entry is marked by its type and has no
               // title or text of its own.
               return RemotingOutcome::result(rt::Value::array(
                   {rt::Value::object({{"newsId", 1},
                                       {"displayMode", "SCREEN"},
                                       {"title", "NEWS_TONIGHT_TITLE"},
                                       {"picture", "$SITE_URLdata/news/tonight.png"},
                                       {"url", ""},
                                       {"duration", 8}}),
                    rt::Value::object({{"newsId", 3},
                                       {"displayMode", "SCREEN"},
                                       {"title", "NEWS_WELCOME_TITLE"},
                                       {"details", "NEWS_WELCOME_TEXT"},
                                       {"url", ""},
                                       {"duration", 8}}),
                    rt::Value::object({{"newsId", 4},
                                       {"displayMode", "SCREEN"},
                                       {"type", "TOPRANK"},
                                       {"url", "TOPRANK"},
                                       {"duration", 8}}),
                    rt::Value::object({{"newsId", 2},
                                       {"displayMode", "POPUP"},
                                       {"title", "Hello"},
                                       {"details", "A news popup."},
                                       {"url", "INVITE_FRIENDS"},
                                       {"button", "CLOSE"}})}));
           }));
    // Tokens, coins and masters come from the wallet; the last two fields are constant, so
    // dtNextToken does not count down between calls.
    gw.add("getTokens", guarded(players, [](const RemotingCall& call, const Account& a) {
               DevState::Wallet w = call.state.wallet(a.userId);
               return RemotingOutcome::result(rt::Value::object({{"tokens", w.tokens},
                                                                 {"coins", w.coins},
                                                                 {"masters", w.masters},
                                                                 {"riravi", 0},
                                                                 {"dtNextToken", 3600}}));
           }));
    gw.add("getFriends", guarded(players, [](const RemotingCall&, const Account&) {
               return RemotingOutcome::result(friendsReply());
           }));
    // Takes a list of user ids as second argument and adds one fixed row for each entry that is
    // the sample buddy, skipping other ids. Without that argument the list stays empty.
    gw.add("getBuddiesPairStats", guarded(players, [](const RemotingCall& call, const Account&) {
               rt::Value rows = rt::Value::array();
               if (call.args.size() > 1) {
                   for (const auto& id : call.args[1].asArray()) {
                       if (id.toInt() == BUDDY_USER_ID) {
                           rows.push(rt::Value::array({BUDDY_USER_ID, 2, 1, 3, 0}));
                       }
                   }
               }
               // The rows are sent as JSON text inside the result, not as an array value.
               return RemotingOutcome::result(rows.toJson());
           }));
    gw.add("getRanking", guarded(players, [](const RemotingCall&, const Account& a) {
               return RemotingOutcome::result(weeklyRanking(a));
           }));
    gw.add("getGeneralRanking", guarded(players, [](const RemotingCall&, const Account& a) {
               return RemotingOutcome::result(generalRanking(a));
           }));
    gw.add(
        "savePseudo", guarded(players, [players](const RemotingCall& call, const Account& a) {
            std::string p = call.args.size() > 1 ? call.args[1].toString() : "";
            // The form is checked before the store is searched, so an invalid pseudo is reported
            // as such even if another account holds it. Both refusals travel as ordinary results
            // with an error field, unlike the failure outcome that guarded uses for a wrong user.
            if (!validPseudo(p)) {
                return RemotingOutcome::result(
                    rt::Value::object({{"result", false}, {"error", "PSEUDO_INVALID"}}));
            }
            if (!players->setPseudo(a.userId, p)) {
                return RemotingOutcome::result(
                    rt::Value::object({{"result", false}, {"error", "PSEUDO_ALREADY_TAKEN"}}));
            }
            return RemotingOutcome::result(rt::Value::object({{"result", true}, {"error", "OK"}}));
        }));
    gw.add("rateApp", guarded(players, [players](const RemotingCall&, const Account& a) {
               // One recorded rating is enough for getInfo to answer "Y" in HAS_RATED; further
               // calls only raise the count.
               players->addRating(a.userId);
               return RemotingOutcome::result(true);
           }));
    // The answer is constant and does not look at the ratings stored by rateApp.
    gw.add("checkRate", guarded(players, [](const RemotingCall&, const Account&) {
               return RemotingOutcome::result(rt::Value::object({{"rate", false}}));
           }));
    // Acknowledges the call without reading or storing its arguments.
    gw.add("sendFlashConfig", guarded(players, [](const RemotingCall&, const Account&) {
               return RemotingOutcome::result(true);
           }));
}

}  // namespace devserver
