/*
 * A StateFolder holds its directory for as long as it lives, and a DevState opened on its database
 * file shows whether data survived. The scopes matter: each folder must be released before the
 * next can be taken.
 */
#include "store/StateFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "DevState.h"
#include "devserver/DevServerTestSupport.h"

using devserver::DevState;
using devserver::StateFolder;

namespace {

TEST(StateFolderTest, OneServerAtATimeAndFreshStartsEmpty) {
    devtest::TempDataDir dir;
    const auto folderPath = dir.outside() / "state" / "nested";
    {
        StateFolder folder(folderPath, false);
        EXPECT_THROW(StateFolder(folderPath, false), std::runtime_error);
        DevState(dir.data(), folder.databaseFile()).setWallet(700001, {5, 6, 7});
    }
    {
        StateFolder folder(folderPath, false);
        // Coins are the second of the three wallet values, hence 6.
        EXPECT_EQ(DevState(dir.data(), folder.databaseFile()).wallet(700001).coins, 6);
    }
    // The flag set to true discards the stored wallet, so the account reads as a default one.
    StateFolder fresh(folderPath, true);
    EXPECT_EQ(DevState(dir.data(), fresh.databaseFile()).wallet(700001).coins,
              DevState::Wallet{}.coins);
}

}  // namespace
