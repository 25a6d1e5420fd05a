/*
 * Stands in for the home screen's popups by turning each call into a line of text in a list the
 * test owns, so calls can be compared in order with those of other recorders sharing that list.
 * News items are also copied, for checks on more than their id or number.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <memory>

#include "classes/IHomePopups.h"
#include "classes/NewsItem.h"

namespace velto::test {

// The home screen and its popups: one line each in `events`, the news items kept.
class RecordingHomePopups : public IHomePopups {
  public:
    // The list is held by reference and must outlive this object.
    explicit RecordingHomePopups(std::vector<std::string>& events) : events(events) {}

    void queueNewsPopup(const NewsItem& item) override {
        events.push_back("newsPopup " + item.newsId.toString());
        newsPopups.push_back(item);
    }
    void setNewsList(const std::vector<NewsItem>& items) override {
        events.push_back("newsList " + std::to_string(items.size()));
        // Replaces the previous list, whereas `newsPopups` grows with each queued item.
        newsList = items;
    }
    void showFBConnect(const std::string& origin) override {
        events.push_back("fbConnect " + origin);
    }
    void showTopRankingResult() override { events.push_back("topRankingResult"); }
    void queueRatePopup(const std::string& origin, bool shortForm,
                        std::function<void()> closed) override {
        // Closed at once, as the stand-in does.
        events.push_back("ratePopup " + origin + (shortForm ? " short" : ""));
        // Runs before this call returns, so lines the callback writes come right after the
        // "ratePopup" line.
        if (closed) {
            closed();
        }
    }
    void deleteProfilePicture(const std::string& fuid) override {
        events.push_back("deletePicture " + fuid);
    }
    void showAchievements(const std::string& category) override {
        events.push_back("achievements " + category);
    }
    void openRanking(const std::string& type) override { events.push_back("ranking " + type); }
    std::shared_ptr<IPopup> campaignPopup(const std::string& placement) override {
        events.push_back("campaign " + placement);
        // The caller gets no popup to show or wait for.
        return nullptr;
    }

    std::vector<std::string>& events;
    std::vector<NewsItem> newsList;
    std::vector<NewsItem> newsPopups;
};

}  // namespace velto::test
