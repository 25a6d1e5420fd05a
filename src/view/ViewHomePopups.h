#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classes/IHomePopups.h"

namespace velto {

// The home screen's news through the news screen of the home page. The feature popups are not
// built yet: they show nothing and the rating prompt counts as closed at once (each listed in
// docs/architecture.md's stand-ins).
class ViewHomePopups : public IHomePopups {
  public:
    void queueNewsPopup(const NewsItem& item) override;
    void setNewsList(const std::vector<NewsItem>& items) override;
    void showFBConnect(const std::string& origin) override;
    void showTopRankingResult() override;
    void queueRatePopup(const std::string& origin, bool shortForm,
                        std::function<void()> closed) override;
    void deleteProfilePicture(const std::string& fuid) override;
    void showAchievements(const std::string& category) override;
    std::shared_ptr<IPopup> campaignPopup(const std::string& placement) override;
    void openRanking(const std::string& type) override;
};

}  // namespace velto
