/*
 * Hands the home screen its news list and answers the other popup requests without showing a
 * popup.
 */
#include "view/ViewHomePopups.h"

#include "view/home/HomeScreen.h"

namespace velto {

void ViewHomePopups::queueNewsPopup(const NewsItem&) {}

void ViewHomePopups::setNewsList(const std::vector<NewsItem>& items) {
    // With no home screen the list is dropped, not kept for a later one.
    if (auto* screen = HomeScreen::instance()) {
        screen->setNewsList(&items);
    }
}

void ViewHomePopups::showFBConnect(const std::string&) {}

void ViewHomePopups::showTopRankingResult() {}

void ViewHomePopups::queueRatePopup(const std::string&, bool, std::function<void()> closed) {
    // Runs before this method returns, so the caller must be ready for it by then.
    if (closed) {
        closed();
    }
}

void ViewHomePopups::deleteProfilePicture(const std::string&) {}

void ViewHomePopups::showAchievements(const std::string&) {}

std::shared_ptr<IPopup> ViewHomePopups::campaignPopup(const std::string&) {
    return nullptr;
}

void ViewHomePopups::openRanking(const std::string&) {}

}  // namespace velto
