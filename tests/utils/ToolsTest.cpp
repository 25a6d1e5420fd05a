#include "utils/Tools.h"

#include <gtest/gtest.h>

#include <string>

namespace velto {
namespace {

TEST(ToolsTest, DecodeCapabilitiesNamesEachCodeBetweenDashedLines) {
    const std::string dashes38(38, '-');
    const std::string dashes51(51, '-');
    EXPECT_EQ(Tools::decodeCapabilities("A=t&SB=f&ZZ=1&OS=Linux%206.1&V=LNX%201%2C0&PT=100%"),
              dashes38 + " Capabilities\n" +
                  "hasAudio:Y\n"
                  "hasScreenBroadcast:N\n"
                  "ZZ:1\n"
                  "os:Linux 6.1\n"
                  "version:LNX 1,0\n"
                  "playerType:100%\n" +
                  dashes51);
    // Without text, the platform's own summary, in the same form.
    std::string own = Tools::decodeCapabilities();
    EXPECT_EQ(own.rfind(dashes38 + " Capabilities\n", 0), 0u);
    EXPECT_NE(own.find("\nhasAudio:"), std::string::npos);
    EXPECT_EQ(own.substr(own.size() - 51), dashes51);
}

}  // namespace
}  // namespace velto
