#pragma once

#include <memory>

#include "platform/display/Sprite.h"
#include "view/home/NewsClip.h"

namespace velto {

// A news item with a picture: fetched, fitted into the screen without ever being enlarged, and
// shown growing in (desktop) or fading in (mobile) under its title.
class NewsImage : public NewsClip {
  public:
    static std::shared_ptr<NewsImage> create();

    // Ready once the picture has arrived; a picture that fails never makes it ready.
    void load() override;
    void start() override;
    void pause() override;
    void resume() override;
    void dispose() override;

    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }
    const std::shared_ptr<rt::MovieClip>& containerImage() const { return containerImage_; }
    // The picture's loader, fitted and centred; null before `load`.
    const std::shared_ptr<rt::Sprite>& picture() const { return picture_; }

  private:
    NewsImage();

    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::MovieClip> containerImage_;
    std::shared_ptr<rt::Sprite> picture_;
};

}  // namespace velto
