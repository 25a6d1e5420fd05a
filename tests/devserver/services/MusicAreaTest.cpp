/*
 * Checks the playlist catalogue, the game zone address and the unlocking of playlists against a
 * running server. The fixture logs in one device and keeps its user id and key, which call adds to
 * each request; post is used directly where a test wants the wrong key or user. Unlock tests send
 * the purchase, then read the catalogue or the wallet again to see that the change was kept and
 * not merely reported.
 */
#include "services/MusicArea.h"

#include <gtest/gtest.h>

#include "devserver/DevServerTestSupport.h"

using devserver::MusicArea;
using rt::Value;

namespace {

class MusicAreaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(running.start());
        auto c = running.client();
        auto r = c.Post("/go/setPlayerAsync",
                        httplib::Params{{"accountType", "device"}, {"deviceId", "music-a"}});
        ASSERT_TRUE(r);
        auto v = Value::parseJson(r->body);
        ASSERT_TRUE(v);
        userId = (*v)["userId"].toInt();
        key = (*v)["authKey"].toString();
    }

    Value post(const std::string& path, httplib::Params params, const std::string& withKey) {
        auto c = running.client();
        httplib::Headers headers;
        // An empty key leaves the header out altogether, which is how a test calls without a
        // session.
        if (!withKey.empty()) {
            headers.emplace("authKey", withKey);
        }
        auto r = c.Post(path, headers, params);
        EXPECT_TRUE(r);
        auto v = r ? Value::parseJson(r->body) : std::nullopt;
        return v ? *v : Value();
    }
    Value call(const std::string& path, httplib::Params extra = {}) {
        // Params is a multimap, so a userId already in extra would be sent twice; callers leave it
        // out.
        extra.emplace("userId", std::to_string(userId));
        return post(path, std::move(extra), key);
    }
    static bool lists(const Value& list, const std::string& id) {
        for (const Value& e : list.asArray()) {
            // Either field may carry the id, which lets one helper search the sections of the
            // catalogue as well as the full list.
            if (e["playlistId"].toString() == id || e["id"].toString() == id) {
                return true;
            }
        }
        return false;
    }

    devtest::RunningServer running;
    int userId = 0;
    std::string key;
};

TEST_F(MusicAreaTest, EveryCallNeedsTheSessionOfTheUserItNames) {
    for (const char* path : {"/getSfsConfig", "/getmusic/playlists", "/getmusic/getallplaylists",
                             "/getmusic/unlockPlaylist"}) {
        Value noKey = post(path, {{"userId", std::to_string(userId)}}, "");
        EXPECT_EQ(noKey["errorCode"].toInt(), 40002) << path;
        // The key is good but the user is not its own. unlockPlaylist gets no playlist or price
        // here, so the user check has to win over complaints about those.
        Value otherUser = post(path, {{"userId", std::to_string(userId + 1)}}, key);
        EXPECT_EQ(otherUser["error"].toString(), "USER_MISMATCH") << path;
    }
}

TEST_F(MusicAreaTest, SfsConfigGivesTheGameZoneAddress) {
    Value reply = call("/getSfsConfig", {{"sfsId", "0"}});
    EXPECT_EQ(reply["SFS_HOST"].toString(), "127.0.0.1");
    // The port is compared with the state because it belongs to the running server; the
    // alternative port leads to the same place.
    EXPECT_EQ(reply["SFS_PORT"].toInt(), running.server->state().gamePort());
    EXPECT_EQ(reply["SFS_PORT_ALT1"].toInt(), reply["SFS_PORT"].toInt());
}

TEST_F(MusicAreaTest, CatalogueHasEveryListAndItsPrices) {
    Value c = call("/getmusic/playlists");
    EXPECT_EQ(c["maintenance"].toInt(), 0);
    // The value changes with each run, so only a lower bound is asked of it.
    EXPECT_GT(c["ts"].toNumber(), 1.6e9);
    EXPECT_TRUE(lists(c["featured"], MusicArea::FEATURED_ID));
    EXPECT_TRUE(lists(c["jukebox"], MusicArea::LOCKED_ID));
    EXPECT_TRUE(lists(c["programming"], MusicArea::PROGRAMMED_ID));
    EXPECT_TRUE(lists(c["masters"], MusicArea::MASTER_ID));
    EXPECT_EQ(c["unlocked"].size(), 0u);
    // The extra playlist is missing from the playlists section but present in the full list below,
    // so a client learns of it only there.
    EXPECT_FALSE(lists(c["playlists"], MusicArea::EXTRA_ID));
    EXPECT_EQ(c["pricing"][MusicArea::PRICING_PROFILE].size(), 2u);
    Value all = call("/getmusic/getallplaylists");
    EXPECT_TRUE(lists(all, MusicArea::EXTRA_ID));
    EXPECT_TRUE(lists(all, MusicArea::FEATURED_ID));
    // Each playlist previews extracts that this server streams.
    for (const Value& p : all.asArray()) {
        ASSERT_EQ(p["extracts"].size(), 3u) << p["id"].toString();
        for (const Value& e : p["extracts"].asArray()) {
            // rfind with position 0 can match only at the very start, so a result of 0 means that
            // the address begins with this prefix.
            EXPECT_EQ(e["previewData"].toString().rfind(running.server->baseUrl() + "extracts/", 0),
                      0u);
            EXPECT_GT(e["extractId"].toInt(), 0);
            EXPECT_EQ(e["encrypted"].toInt(), 0);
        }
    }
}

TEST_F(MusicAreaTest, UnlockMovesAPlaylistFromJukeboxToUnlockedOnce) {
    // No wallet is set in this test, so the balance a new account starts with has to cover the
    // price in coins.
    Value first = call("/getmusic/unlockPlaylist", {{"playlistId", MusicArea::LOCKED_ID},
                                                    {"pricingId", MusicArea::COIN_PRICING_ID}});
    EXPECT_TRUE(first["success"].toBoolean());
    Value c = call("/getmusic/playlists");
    EXPECT_TRUE(lists(c["unlocked"], MusicArea::LOCKED_ID));
    EXPECT_FALSE(lists(c["jukebox"], MusicArea::LOCKED_ID));

    // The same request again is refused, since the playlist is no longer locked. The featured one
    // below is refused too, though it was never bought.
    Value again = call("/getmusic/unlockPlaylist", {{"playlistId", MusicArea::LOCKED_ID},
                                                    {"pricingId", MusicArea::COIN_PRICING_ID}});
    EXPECT_FALSE(again["success"].toBoolean());
    Value playable = call("/getmusic/unlockPlaylist", {{"playlistId", MusicArea::FEATURED_ID},
                                                       {"pricingId", MusicArea::TOKEN_PRICING_ID}});
    EXPECT_FALSE(playable["success"].toBoolean());
    Value unknown = call("/getmusic/unlockPlaylist",
                         {{"playlistId", "999"}, {"pricingId", MusicArea::COIN_PRICING_ID}});
    EXPECT_EQ(unknown["error"].toString(), "UNKNOWN_PLAYLIST");
    // The extra playlist exists and is still locked, so the pricing id is the only thing wrong.
    Value badPrice =
        call("/getmusic/unlockPlaylist", {{"playlistId", MusicArea::EXTRA_ID}, {"pricingId", "X"}});
    EXPECT_EQ(badPrice["error"].toString(), "UNKNOWN_PRICING");
}

// An unlock takes its price off the wallet in the currency chosen; a wallet that is short
// gets the refusal of that currency and keeps what it holds, and the playlist stays locked.
TEST_F(MusicAreaTest, AnUnlockIsPaidInTheChosenCurrencyAndRefusedWhenShort) {
    auto& state = running.server->state();
    // One token short of the price and ten coins above it: coins can pay once, tokens not at all.
    state.setWallet(userId, {MusicArea::UNLOCK_TOKENS - 1, MusicArea::UNLOCK_COINS + 10, 0});
    // The steps share one wallet and run in order, each starting from what the last one left. The
    // first spends the coins down to 10, too few for the second. The fourth is given 5 tokens,
    // pays 3 and ends at 2, the same figure as before, so the balance after it proves the charge.
    const struct {
        int giveTokens;  // -1: the wallet as it is
        const char* playlist;
        const char* pricing;
        bool success;
        const char* error;
        int tokens, coins;
    } steps[] = {
        {-1, MusicArea::LOCKED_ID, MusicArea::COIN_PRICING_ID, true, "", 2, 10},
        {-1, MusicArea::EXTRA_ID, MusicArea::COIN_PRICING_ID, false, "NO_COIN", 2, 10},
        {-1, MusicArea::EXTRA_ID, MusicArea::TOKEN_PRICING_ID, false, "NO_TOKEN", 2, 10},
        {5, MusicArea::EXTRA_ID, MusicArea::TOKEN_PRICING_ID, true, "", 2, 10},
        // Bought already: refused without a charge.
        {-1, MusicArea::LOCKED_ID, MusicArea::TOKEN_PRICING_ID, false, "", 2, 10},
        {-1, MusicArea::LOCKED_ID, MusicArea::COIN_PRICING_ID, false, "", 2, 10},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.playlist) + " " + s.pricing);
        if (s.giveTokens >= 0) {
            // Reads the wallet first and changes only the tokens, so the coins left by earlier
            // steps stay as they are.
            auto w = state.wallet(userId);
            w.tokens = s.giveTokens;
            state.setWallet(userId, w);
        }
        Value reply = call("/getmusic/unlockPlaylist",
                           {{"playlistId", s.playlist}, {"pricingId", s.pricing}});
        EXPECT_EQ(reply["success"].toBoolean(), s.success);
        // A playlist bought already is refused without an error text, so a missing error is read
        // as an empty one to fit the table.
        EXPECT_EQ(reply["error"].isNullish() ? "" : reply["error"].toString(), s.error);
        EXPECT_EQ(state.wallet(userId).tokens, s.tokens);
        EXPECT_EQ(state.wallet(userId).coins, s.coins);
    }
    // Both purchases must still be there after the refusals that came between and after them.
    Value c = call("/getmusic/playlists");
    EXPECT_TRUE(lists(c["unlocked"], MusicArea::LOCKED_ID));
    EXPECT_TRUE(lists(c["unlocked"], MusicArea::EXTRA_ID));
}

}  // namespace
