/*
 * Runs the avatar start-up in two stages on one loader, the item libraries first and then the
 * catalogue, and checks that an item view can be built and stands on its own frame once both are
 * in.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AvatarLoading.h"
#include "avatar3D/AvatarWorld.h"

namespace velto {
namespace {

class AvatarLoadingTest : public test::AvatarWorld {};

TEST_F(AvatarLoadingTest, StartUpLoadsTheItemLibrariesAndTheCatalogue) {
    auto loading = AvatarLoading::standard();
    std::vector<double> progress;
    int done = 0;
    loading.loadItems(
        {"data/3d/avatar/items/avatar_items.json"}, [&] { ++done; },
        [&](double p) { progress.push_back(p); });
    pump();
    EXPECT_EQ(done, 1);
    // This must hold before front() is read through it on the next line.
    ASSERT_TRUE(ItemsManager::libraries());
    EXPECT_TRUE(ItemsManager::libraries()->front()->has("ITEMS_AVATAR_M_TOPS"));
    loading.loadCatalog();
    pump();
    EXPECT_TRUE(ItemsManager::isReady());
    // With both, an item's icon shows its own frame.
    auto view = ItemsManager::getItemView("ATOP_M_TEE_RED");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->clip()->currentLabel(), "ATOP_M_TEE_RED");
}

}  // namespace
}  // namespace velto
