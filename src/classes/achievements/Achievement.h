#pragma once

#include <optional>
#include <string>

namespace velto {

// One award with one or more levels, its texts and the player's counter behind it.
class Achievement {
  public:
    explicit Achievement(std::string id, int maxLevel = 1);

    bool isUnlocked(int level = 1) const { return unlockedLevel >= level; }
    bool isComplete() const { return unlockedLevel >= maxLevel; }
    // Never lowers the level reached.
    void unlock(int level = 1);
    void reset() { unlockedLevel = 0; }

    // The player's counter from Player.me.stats; 0 for achievements without one.
    int currentValue() const;

    std::string title() const;
    // The next level's description, or the completion text once complete.
    std::string desc() const;
    // The level reached; none while locked or when the text does not exist.
    std::optional<std::string> shortDesc() const;
    std::string toolTipText() const;

    // Publishes only when the social network allows it, which it never does here.
    void share(bool explicitly = false) const;

    std::string id;
    std::string category;
    int type = 0;
    std::string label;
    int maxLevel = 1;
    int unlockedLevel = 0;
    std::string titleId;
    std::string descId;
    std::string shortDescId;
    std::string completeId;
    std::string goalId;

  private:
    bool multiLevel() const { return maxLevel > 1; }
};

}  // namespace velto
