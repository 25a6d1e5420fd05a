#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "classes/achievements/Achievement.h"
#include "platform/core/Signal.h"

namespace velto {

// The registry of every achievement: raises levels when the game rules say so, announces each
// new level and saves the new levels to the server after a short delay. Nothing registers an
// achievement in this application, so the registry stays absent for the whole run.
class AchievementManager {
  public:
    using Registry = std::map<std::string, Achievement, std::less<>>;

    // Registers no achievement.
    static void init();
    // Sends no request and loads nothing.
    static void loadAchievementsFromAMF();

    // Raises a registered achievement below `level`; a saving unlock announces it and
    // schedules the save SAVE_DELAY ms after the last one.
    static void unlock(const std::string& id, int level = 1, bool save = true);
    // Runs fn at once when the registry exists; otherwise holds it until the registry loads.
    static void onAchievementsLoaded(std::function<void()> fn);

    // The registered achievement, or a blank one built with the empty id.
    static Achievement getAchievementById(const std::string& id);
    // Sorted by type, ascending.
    static std::vector<Achievement> getAchievementsByCat(const std::string& category);
    // Levels reached over levels offered, over all achievements or one category.
    static double getProgress(const std::optional<std::string>& category = std::nullopt);

    // Absent until an achievement is registered.
    static std::optional<Registry>& achievements();
    static rt::Signal<const Achievement&>& onNewAchievement();
    static inline double SAVE_DELAY = 5000;
    // The pending save on Updater.timer; 0 when none.
    static std::uint32_t saveId();

    // Tests: back to a fresh run.
    static void reset();

  private:
    static void saveUnlocked();
};

}  // namespace velto
