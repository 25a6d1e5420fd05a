/*
 * Declares a bitmap visualiser whose blocks have random sizes and whose smoothing and colour
 * position carry over from frame to frame.
 */
#pragma once

#include <array>
#include <memory>

#include "view/game/BitmapEqualizer.h"

namespace velto {

// The rock look: 22 white-framed blocks filled with a slowly cycling fire gradient, trailing.
class EqualizerRock : public BitmapEqualizer {
  public:
    static constexpr int NB_SAMPLES = 22;

    static std::shared_ptr<EqualizerRock> create();
    void init() override;
    void draw(const std::vector<double>* frame) override;

    static const Gradient& createGradientArray();
    // Fractional, because it advances in small steps; it is floored to pick a table entry and
    // returns to 0 on reaching 256.
    double gradientIndex() const { return gradientIndex_; }
    const std::array<double, NB_SAMPLES>& sampleSizes() const { return sampleSizes_; }

  private:
    EqualizerRock() = default;
    void setBarHeight(int k, double v, double level);

    std::array<double, NB_SAMPLES> sampleSizes_{};
    std::array<double, NB_SAMPLES> lastSamples_{};
    double gradientIndex_ = 0;
};

}  // namespace velto
