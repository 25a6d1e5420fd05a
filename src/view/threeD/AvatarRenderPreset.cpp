/*
 * Turns a preset name into the list of 2D animations to make of an avatar. The name picks the
 * entries first and the quality setting is applied last over the whole list, so a new preset needs
 * no low-quality variant of its own.
 */
#include "view/threeD/AvatarRenderPreset.h"

#include "avatar3D/A3DAnimation2D.h"
#include "avatar3D/AvatarRandom.h"

namespace velto {

std::vector<AvatarRenderPreset::Entry> AvatarRenderPreset::entries(const std::string& name,
                                                                   bool lowQuality) {
    constexpr double LOW = A3DAnimation2D::PRECISION_LOW;
    constexpr double SINGLE = A3DAnimation2D::PRECISION_SINGLEFRAME;
    constexpr double NORMAL = A3DAnimation2D::PRECISION_NORMAL;
    // Shared shape of the motionless poses: a 190 by 570 frame of the "wait" animation, keeping
    // the top 65 percent, where only the playing name and the emotion differ.
    auto still = [&](const char* name2d, const char* emotion) {
        return Entry{"wait", name2d, SINGLE, emotion, 1.9, 1.9, 0.65};
    };
    std::vector<Entry> out;
    if (name == "home") {
        out = {{"wait", "wait", LOW, "HAPPY", 1.4, 1.8, 1}};
    } else if (name == "jingleM3") {
        out = {{"warm3", "warm", SINGLE, "HAPPY", 3, 2, 1}};
    } else if (name == "pupitre_dummy") {
        out = {still("wait", "NORMAL")};
    } else if (name == "pupitre") {
        // Drawn on each call, so two requests for this preset can get different cheers. Both play
        // as "happy", and callers need not know which was drawn.
        std::string cheer = AvatarRandom::next() < 0.5 ? "public2" : "public3";
        out = {{"wait", "wait", LOW, "NORMAL", 1.9, 1.9, 0.65},
               still("emotion_happy", "VERY_HAPPY"),
               still("emotion_angry", "ANGRY"),
               still("emotion_cry", "SAD"),
               {cheer, "happy", NORMAL, "VERY_HAPPY", 2.2, 1.7, 0.65}};
    } else if (name == "pupitre_mobile") {
        out = {still("wait", "NORMAL"), still("emotion_happy", "VERY_HAPPY"),
               still("emotion_angry", "ANGRY")};
    }
    if (lowQuality) {
        for (auto& e : out) {
            e.precision = SINGLE;
        }
    }
    return out;
}

}  // namespace velto
