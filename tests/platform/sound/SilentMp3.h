#pragma once

#include <string>

namespace rt::test {

// Silent MPEG-1 Layer III frames (128 kbit/s, 44100 Hz, mono): a header, side information of
// zeros (no Huffman data, so every granule decodes to silence) and zero padding.
inline std::string silentMp3(int frames) {
    std::string one(417, '\0');
    one[0] = '\xFF';
    one[1] = '\xFB';
    one[2] = '\x90';
    one[3] = '\xC0';
    std::string out;
    for (int i = 0; i < frames; ++i) {
        out += one;
    }
    return out;
}

}  // namespace rt::test
