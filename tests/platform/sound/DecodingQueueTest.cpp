#include "platform/sound/DecodingQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sound/SilentMp3.h"

namespace {

// Files queued together all decode, one after another, a damaged one among them ending with
// its reason while the others go on; each sound is there, growing, from the moment it is
// queued.
TEST(DecodingQueueTest, QueuedFilesAllDecodeAndADamagedOneEndsWithItsReason) {
    rt::DecodingQueue queue;
    std::vector<std::shared_ptr<rt::SoundData>> sounds;
    for (int i = 0; i < 6; ++i) {
        sounds.push_back(queue.add(i == 3 ? std::string(3000, 'x') : rt::test::silentMp3(20 + i),
                                   rt::StreamDecoder::Format::MP3));
        ASSERT_TRUE(sounds.back());
    }
    ASSERT_TRUE(queue.waitIdle());
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(sounds[i]->complete()) << i;
        if (i == 3) {
            EXPECT_FALSE(sounds[i]->error().empty());
            continue;
        }
        EXPECT_EQ(sounds[i]->error(), "") << i;
        // 1152 samples a frame, the decoder's first frame of delay aside.
        EXPECT_NEAR(double(sounds[i]->frames()), (20.0 + i) * 1152, 2 * 1152) << i;
    }
}

// A queue that goes away with files still waiting ends their sounds, so that nothing waits
// on them for ever.
TEST(DecodingQueueTest, FilesStillQueuedEndWhenTheQueueGoes) {
    std::vector<std::shared_ptr<rt::SoundData>> sounds;
    {
        rt::DecodingQueue queue;
        for (int i = 0; i < 20; ++i) {
            sounds.push_back(queue.add(rt::test::silentMp3(400), rt::StreamDecoder::Format::MP3));
        }
    }
    for (const auto& s : sounds) {
        EXPECT_TRUE(s->complete());
    }
}

}  // namespace
