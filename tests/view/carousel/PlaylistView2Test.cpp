#include "view/carousel/PlaylistView2.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "utils/Tools.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

class PlaylistView2Test : public test::WayInWorld {
  protected:
    static PlaylistEntryPtr entry(const std::string& type, std::optional<double> nbFree = {},
                                  int price = 0, const std::string& priceType = "") {
        auto e = std::make_shared<PlaylistEntry>();
        e->type = type;
        e->nbFree = nbFree;
        e->price = price;
        e->priceType = priceType;
        e->playlist = std::make_shared<PlaylistInfo>();
        e->playlist->id = "7";
        e->playlist->playlistLbl = "Hits";
        return e;
    }
};

// The frame, the action label, whether the button reacts and the price icon, by entry.
TEST_F(PlaylistView2Test, TheCardFollowsTheEntrysType) {
    const struct {
        const char* name;
        PlaylistEntryPtr entry;
        const char* frame;
        const char* label;
        bool active;
        const char* icon;  // "" when hidden
    } cases[] = {
        {"featured paid", entry("FEATURED", 0, 1, "TOKEN"), "FEATURED", "PLAY", true, "TOKEN"},
        {"featured free", entry("FEATURED", 2, 1, "TOKEN"), "FEATURED", "FREE!", true, ""},
        {"unlocked unlimited", entry("UNLOCKED", -1), "UNLOCKED", "PLAY_UNLIMITED", true, ""},
        {"unlocked counted", entry("UNLOCKED", 3), "UNLOCKED", "PLAY_FREE", true, ""},
        {"locked", entry("LOCKED", {}, 50, "COIN"), "LOCKED", "GET_PLAYLIST", true, "COIN"},
        {"master off", entry("MASTER_OFF"), "MASTER_OFF", "MASTER_OFF", false, ""},
        {"master next", entry("MASTER_NEXT", 1), "MASTER_NEXT", "PLAY_FREE", false, ""},
        {"all", entry("ALL"), "ALL", "ALL_PLAYLISTS", true, ""},
        {"other", entry("SOMETHING"), "OPENED", "PLAY", true, ""},
    };
    Player::me()->nbTokens = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto card = PlaylistView2::create(c.entry);
        EXPECT_EQ(card->currentLabel(), c.frame);
        EXPECT_EQ(Tools::buttonRecord(card->btnAction())->text, c.label);
        EXPECT_EQ(card->btnAction()->mouseEnabled(), c.active);
        auto icon = card->findChild<rt::MovieClip>("btnAction.icon");
        EXPECT_EQ(icon->visible(), std::string(c.icon) != "");
        if (icon->visible()) {
            EXPECT_EQ(icon->currentLabel(), c.icon);
        }
        EXPECT_EQ(card->txtTitle()->text(), "Hits");
    }
    // A token price while the player has no tokens shows as coins.
    Player::me()->nbTokens = 0;
    auto card = PlaylistView2::create(entry("FEATURED", 0, 1, "TOKEN"));
    EXPECT_EQ(card->findChild<rt::MovieClip>("btnAction.icon")->currentLabel(), "COIN");
}

}  // namespace
}  // namespace velto
