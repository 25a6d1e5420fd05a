#pragma once

#include <memory>

#include "platform/display/MovieClip.h"
#include "view/home/NewsClip.h"

namespace velto {

// A news item of words: its title above, its message fitted into the screen, fading in after
// half a second.
class NewsText : public NewsClip {
  public:
    static std::shared_ptr<NewsText> create();

    // Nothing without data or message: such a clip is never ready.
    void load() override;
    void start() override;
    void pause() override;
    void resume() override;
    void dispose() override;

    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }
    const std::shared_ptr<rt::MovieClip>& clipText() const { return clipText_; }
    const std::shared_ptr<rt::TextField>& tf() const { return tf_; }

  private:
    NewsText();

    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::MovieClip> clipText_;
    std::shared_ptr<rt::TextField> tf_;
};

}  // namespace velto
