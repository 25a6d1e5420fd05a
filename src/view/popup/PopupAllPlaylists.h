#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/display/MovieClip.h"
#include "platform/text/TextField.h"
#include "view/carousel/PlaylistView2.h"
#include "view/popup/BasePopup.h"
#include "view/scroll/IPhoneScroll.h"

namespace velto {

// Every playlist of the catalogue in a searchable vertical list with a price icon and a small
// picture per row; choosing a row shows its card beside the list. In private mode featured
// playlists are left out and the card creates a private game. The result is always null.
class PopupAllPlaylists : public BasePopup {
  public:
    static constexpr double ROW_SPACING = 41;
    static constexpr double CANVAS_HEIGHT = 260;
    // More visible rows than this scroll, with the thumb.
    static constexpr std::size_t ROWS_WITHOUT_SCROLL = 5;
    static constexpr double THUMB_X = -35;
    static constexpr double THUMB_TOP = -90;
    static constexpr double THUMB_RANGE = 230;
    static constexpr double PICTURE_SIZE = 32;
    static constexpr const char* DEFAULT_PICTURE = "/images/playlists/small/default.png";

    struct Item {
        std::string id;
        std::string label;
        std::string filterLabel;
        std::string picture;
        int price = 0;
        std::string priceType;
        int order = 0;
    };

    static std::shared_ptr<PopupAllPlaylists> create(bool isPrivate = false);
    ~PopupAllPlaylists() override;

    void onOpening() override;
    void onClosing() override;

    // Shows the rows whose label holds the text, accents folded; nothing before the first build.
    void filter(const std::string& text);
    void onRowClicked(const std::string& playlistId);

    const std::vector<Item>& items() const { return items_; }
    // The rows in sorted order, hidden ones included.
    const std::vector<std::shared_ptr<rt::MovieClip>>& rows() const { return rows_; }
    std::shared_ptr<rt::MovieClip> rowOf(const std::string& playlistId) const;
    IPhoneScroll* scroll() const { return scroll_.get(); }
    const std::shared_ptr<PlaylistView2>& card() const { return card_; }
    const std::shared_ptr<rt::TextField>& txtInput() const { return txtInput_; }
    const std::shared_ptr<rt::TextField>& txtLoading() const { return txtLoading_; }
    const std::shared_ptr<rt::TextField>& txtPlaylistDefault() const { return txtPlaylistDefault_; }
    const std::shared_ptr<rt::MovieClip>& scrollBtn() const { return scrollBtn_; }
    const std::shared_ptr<rt::MovieClip>& btnClose() const { return btnClose_; }
    const std::shared_ptr<rt::MovieClip>& containerLines() const { return containerLines_; }

  private:
    explicit PopupAllPlaylists(bool isPrivate);
    void build();
    void clearRows();
    void onLoadError();
    void syncThumb();
    void dragThumb(double stageY);

    bool isPrivate_;
    bool built_ = false;
    bool thumbDragged_ = false;
    double thumbGrabY_ = 0;
    std::vector<Item> items_;
    std::vector<std::shared_ptr<rt::MovieClip>> rows_;
    std::map<std::string, std::shared_ptr<rt::MovieClip>> rowsById_;
    std::vector<rt::Connection> rowClicks_;
    std::unique_ptr<IPhoneScroll> scroll_;
    std::shared_ptr<PlaylistView2> card_;
    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::TextField> txtInput_;
    std::shared_ptr<rt::TextField> txtLoading_;
    std::shared_ptr<rt::TextField> txtPlaylistDefault_;
    std::shared_ptr<rt::MovieClip> btnClose_;
    std::shared_ptr<rt::MovieClip> scrollBtn_;
    std::shared_ptr<rt::MovieClip> containerLines_;
    std::shared_ptr<rt::MovieClip> containerPlaylist_;
    rt::ScopedConnection loaded_;
    rt::ScopedConnection failed_;
    rt::Connection inputDown_;
    rt::Connection inputChange_;
    rt::Connection thumbDown_;
    rt::Connection thumbUp_;
    rt::Connection thumbOut_;
    rt::Connection stageMove_;
    rt::Connection frame_;
};

}  // namespace velto
