/*
 * Opens, plays on and closes an audio device through SDL's dummy driver, which needs no sound
 * hardware.
 */
#include "platform/sound/SdlAudioOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/SoundManager.h"

namespace {

// The variable is set before openDevice because SDL reads it when its audio starts.
TEST(SdlAudioOutputTest, DummyDriverOpensAndCloses) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    rt::SoundManager sounds;
    std::string error;
    ASSERT_TRUE(sounds.openDevice(&error)) << error;
    EXPECT_TRUE(sounds.hasDevice());
    sounds.addSound("x", std::make_shared<rt::SoundData>(std::vector<float>(882, 0.5f)));
    sounds.play("x");
    sounds.closeDevice();
    EXPECT_FALSE(sounds.hasDevice());
}

}  // namespace
