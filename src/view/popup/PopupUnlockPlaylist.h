#pragma once

#include <array>
#include <memory>
#include <string>

#include "classes/playlist/PricingOption.h"
#include "platform/core/Signal.h"
#include "view/popup/BasePopup.h"

namespace velto {

// Offers to unlock a playlist for one of the game's currencies, with one price button for
// each of the first two options of its pricing profile. Once the reloaded catalogue lists the
// playlist unlocked, it starts the game with it and closes with no value; the close button and
// the back key give null.
class PopupUnlockPlaylist : public BasePopup {
  public:
    // How long the popup shows what was spent before the game request goes.
    static constexpr double CONFIRM_MS = 1500;
    static constexpr const char* ID = "popup_unlock_playlist";
    static constexpr std::uint32_t PRICE_COLOR = 0x000000;
    static constexpr std::uint32_t MISSING_COLOR = 0xD90000;
    static constexpr double LABEL_WIDTH = 140;
    static constexpr double PICTURE_SIZE = 54;

    static std::shared_ptr<PopupUnlockPlaylist> create(const std::string& playlistId,
                                                       bool isPrivate = false);
    ~PopupUnlockPlaylist() override;

    void onOpening() override;
    void onClosing() override;

    // The price set-up, run at construction and on every profile change.
    void setupPrices();
    void onPriceClicked(int index);
    const PricingOption* option(int index) const;

    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }
    const std::shared_ptr<rt::MovieClip>& btnClose() const { return btnClose_; }
    const std::shared_ptr<rt::MovieClip>& btnUnlock(int index) const { return buttons_[index]; }
    const std::shared_ptr<rt::MovieClip>& btnHelp() const { return btnHelp_; }

  private:
    PopupUnlockPlaylist(std::string playlistId, bool isPrivate);
    void onCatalogue();
    void closeByPlayer();

    std::string playlistId_;
    bool isPrivate_ = false;
    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::MovieClip> btnClose_, btnHelp_, container_;
    std::array<std::shared_ptr<rt::MovieClip>, 2> buttons_;
    std::array<std::optional<PricingOption>, 2> options_;
    std::array<rt::Connection, 2> clicks_;
    rt::Connection catalogue_, profile_;
    // The option the player paid with, told back to them before the game starts.
    std::optional<PricingOption> paid_;
};

}  // namespace velto
