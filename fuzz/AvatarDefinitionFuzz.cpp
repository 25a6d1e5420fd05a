/*
 * Parses any bytes as an avatar definition and, when that succeeds, walks its model, style and
 * animations through the option, feature and path helpers. Their results are added into one count
 * whose value is never checked, so a failure shows only as a crash or a sanitizer report.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "avatar3D/A3DColorSet.h"
#include "avatar3D/A3DFeature.h"
#include "avatar3D/AvatarDefinition.h"

// An avatar definition file from any bytes: read, then every group, feature, art and animation
// taken apart as the model reads them; it must never fail.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    velto::AvatarDefinition def;
    // Only an empty result from parse() lets the walk begin.
    if (!def.parse(text, "fuzz.xml").empty()) {
        return 0;
    }
    std::size_t count = velto::AvatarDefinition::isSafePath(def.modelFileName()) ? 1 : 0;
    count += velto::AvatarDefinition::options(def.model(), "fileName").size();
    // The ".//" paths match at any depth, so a Feature inside nested groups is visited once for
    // each enclosing group.
    for (auto g : def.style().select_nodes(".//FeatureGroup")) {
        count += velto::AvatarDefinition::options(g.node(), "name;targetName;materialName").size();
        for (auto f : g.node().select_nodes(".//Feature")) {
            auto feature =
                velto::A3DFeature::create(f.node().attribute("name").value(),
                                          velto::AvatarDefinition::options(f.node(), "name;layer"));
            count += feature->colorSet() ? std::size_t(feature->colorSet()->numColors()) : 0;
            for (auto a : f.node().select_nodes(".//Art")) {
                auto options =
                    velto::AvatarDefinition::options(a.node(), "name;asset;isDefault;id");
                count += options.size();
                count += velto::AvatarDefinition::isSafePath(a.node().attribute("asset").value());
            }
        }
    }
    for (auto a : def.animations().select_nodes(".//Animation")) {
        count += velto::AvatarDefinition::isSafePath(a.node().attribute("url").value());
    }
    // The volatile store counts as a use of the sum, so the optimizer cannot discard it.
    volatile std::size_t keep = count;
    (void)keep;
    return 0;
}
