#pragma once

#include <cstdint>
#include <random>

namespace velto {

// The random source of the visualisers' looks (block sizes, tile looks): seeded from the
// system once, or with a fixed seed where a picture must come out the same every run.
class EqualizerRandom {
  public:
    static std::mt19937& engine() {
        static std::mt19937 e{std::random_device{}()};
        return e;
    }
    static void seed(std::uint32_t s) { engine().seed(s); }
};

}  // namespace velto
