#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/display/TweenProps.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"
#include "platform/tween/TweenEngine.h"
#include "view/home/NewsClipData.h"

namespace velto {

// One clip of the home screen's rotation: prepared by `load`, shown and timed by `start`; a
// click runs the item's link or navigation action.
class NewsClip : public rt::SymbolClip {
  public:
    // The action of a link that opens in the browser.
    static constexpr const char* LINK = "LINK";

    ~NewsClip() override;

    // Prepares the clip; `onLoaded` fires when it is ready to show.
    virtual void load();
    // Shows the clip; `onComplete` fires when it has finished showing.
    virtual void start() {}
    virtual void pause() {}
    virtual void resume() {}
    // Drops the click listener and the clip's tweens.
    virtual void dispose();

    void setData(NewsClipData data) {
        data_ = std::move(data);
        hasData_ = true;
    }
    const NewsClipData& data() const { return data_; }
    void setRank(int rank) { rank_ = rank; }
    // The item's position in the news list, from 0.
    int rank() const { return rank_; }
    // "LINK", a navigation action, or empty when a click does nothing.
    const std::string& action() const { return action_; }
    const std::string& link() const { return link_; }

    rt::Signal<NewsClip*> onLoaded;
    rt::Signal<> onComplete;

  protected:
    explicit NewsClip(std::string symbol);

    // A title or message from the server: a text id shows its text, anything else shows as
    // plain text.
    static void showServerText(const std::shared_ptr<rt::TextField>& field,
                               const std::string& text);
    // Tweens `target` to alpha 0 after the item's duration, then ends the clip; a duration of
    // 0 keeps it on show.
    void fadeOutAtEnd(const std::shared_ptr<rt::DisplayObject>& target,
                      std::vector<rt::TweenTo<rt::DisplayObject>> props = {{rt::prop::ALPHA, 0}});
    void finish() { onComplete.dispatch(); }

    NewsClipData data_;
    bool hasData_ = false;
    // What the item runs in time: its dispose ends it.
    rt::Lifetime time_;

  private:
    int rank_ = 0;
    std::string action_;
    std::string link_;
    rt::Connection click_;
};

}  // namespace velto
