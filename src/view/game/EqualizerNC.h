#pragma once

#include <array>
#include <memory>

#include "platform/core/Lifetime.h"
#include "platform/symbols/SymbolClip.h"
#include "view/game/IEqualizer.h"

namespace velto {

// The night-club look: a wall of glowing tiles in perspective whose ten columns light up with
// the music and fall back.
class EqualizerNC : public rt::SymbolClip, public IEqualizer {
  public:
    static constexpr int NB_COLUMNS = 10;
    static constexpr double FALL_TIME = 0.3;

    static std::shared_ptr<EqualizerNC> create();
    ~EqualizerNC() override;
    void init() override;
    void draw(const std::vector<double>* frame) override;
    void dispose() override;

    double targetScale(int column) const { return targetScale_[std::size_t(column)]; }
    const std::shared_ptr<rt::DisplayObject>& mask(int column) const {
        return masks_[std::size_t(column)];
    }

  private:
    EqualizerNC();
    void onBarUpdate(int column);

    std::array<std::shared_ptr<rt::DisplayObject>, NB_COLUMNS> masks_;
    std::array<double, NB_COLUMNS> targetScale_{};
    std::vector<double> bands_;
    rt::Lifetime time_;
};

}  // namespace velto
