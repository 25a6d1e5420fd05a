/*
 * Checks how catalogue lines become items, how item libraries are loaded, and how an art's asset
 * text decides its kind of material. The catalogue and the libraries are separate: entries can be
 * looked up with no library loaded, while an item's icon is asked for once both are there. The
 * library test keeps that order, loading the libraries first, then the catalogue, then asking for
 * icons and composing an art from a library class.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "avatar3D/A3DArt.h"
#include "avatar3D/AvatarWorld.h"
#include "platform/display/MovieClip.h"

namespace velto {
namespace {

class ItemsManagerTest : public test::AvatarWorld {};

TEST_F(ItemsManagerTest, CatalogueEntries) {
    ItemsManager::setCatalog(
        rt::Value::array({"5,AHEAD_M_SMART_HUMAN,AVATAR_M_HEAD,0", "6,lower,G,3", "7,ONLY",
                          "8,,G,1", "9,FIRST,G,1", "9,SECOND,G,2,extra", 12, ""}));
    EXPECT_TRUE(ItemsManager::isReady());
    auto head = ItemsManager::getItemByName("ahead_m_smart_human");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->itemId, "I5");
    EXPECT_EQ(head->group, "AVATAR_M_HEAD");
    EXPECT_EQ(head->currency, "cash");
    EXPECT_EQ(head->value, 1);
    EXPECT_FALSE(ItemsManager::getItemByName("lower"));  // stored as written, asked in upper case
    auto only = ItemsManager::getItemByName("ONLY");
    ASSERT_TRUE(only);
    EXPECT_EQ(only->group, "GOODIES");
    EXPECT_EQ(only->price, 0);
    EXPECT_EQ(ItemsManager::getItemById("I8")->name, "itemI8");
    EXPECT_EQ(ItemsManager::getItemById("I9")->name, "SECOND");
    EXPECT_EQ(ItemsManager::getItemById("I9")->price, 2);
    EXPECT_FALSE(ItemsManager::getItemByName(""));
    // I6, I8 and I9: the two lines with id 9 count once. I5 and I7 in other groups make the total
    // five.
    EXPECT_EQ(ItemsManager::getItems("G").size(), 3u);
    EXPECT_EQ(ItemsManager::getItems().size(), 5u);
}

TEST_F(ItemsManagerTest, TheShippedCatalogueLoadsFromTheDataFolder) {
    int ready = 0;
    // Added before loading starts, so that the single signal is not missed.
    ItemsManager::onReady().add([&] { ++ready; });
    loadCatalog();
    EXPECT_EQ(ready, 1);
    ASSERT_TRUE(ItemsManager::getItemByName("AHEAD_M_SMART_HUMAN"));
    EXPECT_EQ(ItemsManager::getItemByName("AHEAD_M_SMART_HUMAN")->itemId, "I5");
}

TEST_F(ItemsManagerTest, LibrariesLoadOneByOneAndAFailedOneIsSkipped) {
    std::vector<double> progress;
    int done = 0;
    ItemsManager::load([&] { ++done; });
    EXPECT_EQ(done, 1);  // nothing waiting: at once
    EXPECT_FALSE(ItemsManager::libraries());

    // Three files are queued: one that does not exist and the same one twice. The failure must not
    // stop the queue, and the repeated file must give one library, not two.
    ItemsManager::addFile("data/3d/avatar/items/missing.json");
    ItemsManager::addFile("data/3d/avatar/items/avatar_items.json");
    ItemsManager::addFile("data/3d/avatar/items/avatar_items.json");
    ItemsManager::load([&] { ++done; }, [&](double p) { progress.push_back(p); });
    pump();
    // One call came from the empty load above, so this load has called back exactly once, failure
    // included.
    EXPECT_EQ(done, 2);
    ASSERT_TRUE(ItemsManager::libraries());
    EXPECT_EQ(ItemsManager::libraries()->size(), 1u);
    for (double p : progress) {
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 1);
    }
    EXPECT_NE(Log::bufferToString().find("[ItemsManager::onLoadComplete] avatar_items.json"),
              std::string::npos);

    // Icons: the group's clip at the item's frame; an unknown item has none.
    loadCatalog();
    auto view = ItemsManager::getItemView("AEYES_M_BIG");
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->clip());
    EXPECT_EQ(view->clip()->currentLabel(), "AEYES_M_BIG");
    EXPECT_FALSE(view->mouseChildren());
    EXPECT_FALSE(ItemsManager::getItemView("NO_SUCH_ITEM"));

    // An art naming a library class completes at once, holding nothing, and becomes a clip
    // material when it is composed.
    auto art = A3DArt::create("eyes", "0", "eyes_M_big");
    art->loadContent();
    EXPECT_EQ(art->loadingProgress(), 1);
    EXPECT_EQ(art->type(), A3DArt::TYPE_UNDEFINED);
    art->loadGraphic();
    EXPECT_EQ(art->type(), A3DArt::TYPE_MOVIE_MATERIAL);
    // Unloading drops the material but not the asset text, so the art can be composed a second
    // time with no new loadContent.
    art->unloadGraphic();
    EXPECT_EQ(art->type(), A3DArt::TYPE_UNDEFINED);
    art->loadGraphic();
    EXPECT_EQ(art->type(), A3DArt::TYPE_MOVIE_MATERIAL);
}

TEST_F(ItemsManagerTest, AssetTextsResolveToWhatTheyShow) {
    struct Case {
        const char* asset;
        const char* type;
    };
    // Six digits make black a colour, while the short forms 0 and 0x0 mean no asset. A picture
    // path is still a temporary URL because nothing is pumped here, and a path that climbs out
    // with .. is refused.
    for (const Case& c :
         {Case{"0x000000", A3DArt::TYPE_COLOR_MATERIAL},
          Case{"0xC95719", A3DArt::TYPE_COLOR_MATERIAL}, Case{"0", A3DArt::TYPE_UNDEFINED},
          Case{"0x0", A3DArt::TYPE_UNDEFINED}, Case{"", A3DArt::TYPE_UNDEFINED},
          Case{"no_such_class", A3DArt::TYPE_UNDEFINED},
          Case{"arts/pants/pant_M_jeans.png", A3DArt::TEMPORARY_BITMAP_URL},
          Case{"../../etc/x.png", A3DArt::TYPE_UNDEFINED}}) {
        auto art = A3DArt::create("a", "0", c.asset);
        art->loadContent();
        EXPECT_EQ(art->type(), c.type) << c.asset;
    }
}

}  // namespace
}  // namespace velto
