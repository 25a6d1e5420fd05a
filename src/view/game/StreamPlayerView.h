#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/display/Sprite.h"
#include "view/game/IEqualizer.h"

namespace velto {

// Hosts one visualiser and feeds it the extract player's current spectrum frame at every
// display frame, from the player's played notification to its stopped one.
class StreamPlayerView : public rt::Sprite {
  public:
    // `equalizer` is a display object too (added as this host's child), or null.
    static std::shared_ptr<StreamPlayerView> create(std::shared_ptr<IEqualizer> equalizer);
    ~StreamPlayerView() override;

    void start();
    void stop();
    void dispose();

    const std::shared_ptr<IEqualizer>& equalizer() const { return equalizer_; }
    // The last frame read, or null: the player's own array, valid until its next frame.
    const std::vector<double>* data() const { return data_; }
    bool isDrawing() const { return frames_.valid(); }

  private:
    explicit StreamPlayerView(std::shared_ptr<IEqualizer> equalizer);
    void onUpdate();

    std::shared_ptr<IEqualizer> equalizer_;
    const std::vector<double>* data_ = nullptr;
    rt::Connection frames_;
    rt::ScopedConnection played_, stopped_;
    bool disposed_ = false;
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
