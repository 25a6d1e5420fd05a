#pragma once

#include <array>
#include <memory>

#include "view/game/BitmapEqualizer.h"

namespace velto {

// The masters look: 22 golden blocks floating up and down with the music, hard-light, trailing.
class EqualizerMasters : public BitmapEqualizer {
  public:
    static constexpr int NB_SAMPLES = 22;
    static constexpr int SIZE = 800;

    static std::shared_ptr<EqualizerMasters> create();
    void init() override;
    void draw(const std::vector<double>* frame) override;

    const std::array<double, NB_SAMPLES>& sampleSizes() const { return sampleSizes_; }
    const std::array<double, NB_SAMPLES>& lastSamples() const { return lastSamples_; }

  private:
    EqualizerMasters() = default;
    void setBarHeight(int k, double v, double level);

    std::array<double, NB_SAMPLES> sampleSizes_{};
    std::array<double, NB_SAMPLES> lastSamples_{};
};

}  // namespace velto
