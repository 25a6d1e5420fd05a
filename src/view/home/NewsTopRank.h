#pragma once

#include <array>
#include <memory>

#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "view/home/NewsClip.h"

namespace velto {

// The week's top five of the world ranking, with the leader named; ends at once while no
// ranking is known.
class NewsTopRank : public NewsClip {
  public:
    static constexpr int ROWS = 5;

    static std::shared_ptr<NewsTopRank> create();

    void load() override;
    void start() override;
    void pause() override;
    void resume() override;
    void dispose() override;

    const std::shared_ptr<rt::MovieClip>& clip() const { return clip_; }
    const std::shared_ptr<rt::TextField>& txtSubTitle() const { return txtSubTitle_; }
    const std::shared_ptr<rt::TextField>& txtPseudo(int row) const { return txtPseudo_[row]; }
    const std::shared_ptr<rt::TextField>& txtXP(int row) const { return txtXP_[row]; }
    // The user id of the leader last shown; 0 before.
    int leaderId() const { return leaderId_; }
    // The leader's stored happy picture, centred in the avatar container; empty until loaded.
    const std::shared_ptr<rt::Bitmap>& leaderPicture() const { return leaderPicture_; }

  private:
    NewsTopRank();
    void showLeader(int userId);

    std::shared_ptr<rt::MovieClip> clip_;
    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::TextField> txtTip_;
    std::shared_ptr<rt::TextField> txtSubTitle_;
    std::shared_ptr<rt::MovieClip> containerAvatar_;
    // The figure shown until the leader's picture arrives.
    std::shared_ptr<rt::MovieClip> defaultAvatar_;
    std::array<std::shared_ptr<rt::TextField>, ROWS> txtPseudo_;
    std::array<std::shared_ptr<rt::TextField>, ROWS> txtXP_;
    int leaderId_ = 0;
    std::shared_ptr<rt::Bitmap> leaderPicture_;
};

}  // namespace velto
