#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "utils/ServiceSlot.h"

namespace velto {

class IPopup;
struct NewsItem;

// The home screen and the popups that the profile, the login and the navigation actions open.
class IHomePopups {
  public:
    virtual ~IHomePopups() = default;

    // One news item, queued as "popup_news".
    virtual void queueNewsPopup(const NewsItem& item) = 0;
    // The rotating news of the home screen, when it exists.
    virtual void setNewsList(const std::vector<NewsItem>& items) = 0;
    // The social-network connection offer as "popup_fb_connect".
    virtual void showFBConnect(const std::string& origin) = 0;
    // Last week's ranking rewards, at once as "popup_top_ranking_rewards".
    virtual void showTopRankingResult() = 0;
    // The rating prompt queued as "popup_rate"; `closed` runs when it closes.
    virtual void queueRatePopup(const std::string& origin, bool shortForm,
                                std::function<void()> closed) = 0;
    // Forgets a profile picture at every size.
    virtual void deleteProfilePicture(const std::string& fuid) = 0;
    virtual void showAchievements(const std::string& category) = 0;
    // The campaign popup of a placement, or none.
    virtual std::shared_ptr<IPopup> campaignPopup(const std::string& placement) = 0;
    virtual void openRanking(const std::string& type) = 0;
};

// Until the home popups exist: nothing shows and the rating prompt counts as closed at once.
class StandInHomePopups : public IHomePopups {
  public:
    void queueNewsPopup(const NewsItem&) override {}
    void setNewsList(const std::vector<NewsItem>&) override {}
    void showFBConnect(const std::string&) override {}
    void showTopRankingResult() override {}
    void queueRatePopup(const std::string&, bool, std::function<void()> closed) override {
        if (closed) {
            closed();
        }
    }
    void deleteProfilePicture(const std::string&) override {}
    void showAchievements(const std::string&) override {}
    std::shared_ptr<IPopup> campaignPopup(const std::string&) override { return nullptr; }
    void openRanking(const std::string&) override {}
};

using HomePopups = ServiceSlot<IHomePopups, StandInHomePopups>;

}  // namespace velto
