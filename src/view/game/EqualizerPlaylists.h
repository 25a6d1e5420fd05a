#pragma once

#include <memory>

#include "view/game/BitmapEqualizer.h"

namespace velto {

// The playlist chooser's visualiser: 32 bars mirrored about a middle line, all of one rainbow
// colour that walks round the table one entry a frame, trailing.
class EqualizerPlaylists : public BitmapEqualizer {
  public:
    static constexpr int NB_SAMPLES = 32;

    static std::shared_ptr<EqualizerPlaylists> create();
    void init() override;
    void draw(const std::vector<double>* frame) override;
    // Frees the surface; later draws do nothing.
    void dispose() override;

    static const Gradient& createRainbowGradientArray();
    int gradientIndex() const { return gradientIndex_; }

  private:
    EqualizerPlaylists();
    int gradientIndex_ = 0;
};

}  // namespace velto
