#pragma once

#include <array>
#include <memory>

#include "view/game/BitmapEqualizer.h"

namespace velto {

// The psychedelic look: 31 soft bars of a cycling gradient about a white centre line, additive,
// trailing.
class EqualizerPsyche : public BitmapEqualizer {
  public:
    static constexpr int NB_SAMPLES = 32;

    static std::shared_ptr<EqualizerPsyche> create();
    void init() override;
    void draw(const std::vector<double>* frame) override;

    static const Gradient& createGradientArray();
    double gradientIndex() const { return gradientIndex_; }

  private:
    EqualizerPsyche() = default;
    void setBarHeight(int k, double v, double level);

    std::array<double, NB_SAMPLES> lastSamples_{};
    double gradientIndex_ = 0;
    double lastValue_ = 0;
};

}  // namespace velto
