#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "classes/NewsItem.h"
#include "platform/core/Lifetime.h"
#include "platform/display/MovieClip.h"
#include "platform/symbols/SymbolClip.h"
#include "view/home/NewsClip.h"

namespace velto {

// The rotating news screen of the home page: the news items of the display mode "SCREEN",
// shown one after another as picture, text or top-five clips, half a second apart.
class HomeScreen : public rt::SymbolClip {
  public:
    static constexpr double SCREEN_WIDTH = 474;
    static constexpr double SCREEN_HEIGHT = 270;
    // The pause between one clip's end and the next one's start.
    static constexpr double GAP_MS = 500;

    static std::shared_ptr<HomeScreen> create();
    ~HomeScreen() override;
    // The screen last made; null when none lives.
    static HomeScreen* instance();

    // Replaces the whole list; null (nothing) empties the screen.
    void setNewsList(const std::vector<NewsItem>* items);
    void show(bool animated = true);
    void hide(bool animated = true);
    void dispose();

    // The clip on show; null between clips.
    NewsClip* current() const { return current_.get(); }
    // The clips ready to show, in the order they became ready.
    const std::vector<std::shared_ptr<NewsClip>>& loaded() const { return loaded_; }
    const std::shared_ptr<rt::MovieClip>& containerNews() const { return containerNews_; }

  private:
    HomeScreen();
    void onClipLoaded(NewsClip* clip, std::uint32_t list);
    void showNext();
    void onClipComplete(std::uint32_t list);

    std::shared_ptr<rt::MovieClip> containerNews_;
    // Every clip of the list, loading or loaded, so that a picture still coming is kept.
    std::vector<std::shared_ptr<NewsClip>> clips_;
    std::vector<std::shared_ptr<NewsClip>> loaded_;
    std::shared_ptr<NewsClip> current_;
    std::size_t index_ = 0;
    // Which list the clips belong to: a clip of a former list that finishes loading or
    // showing later is ignored.
    std::uint32_t list_ = 0;
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
