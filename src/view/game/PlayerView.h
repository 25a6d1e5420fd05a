#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "avatar3D/Avatar2D.h"
#include "classes/Player.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"

namespace velto {

// The seated player's avatar inside a desk: a quick placeholder, then the full render, with a
// small motion for each mood the desk asks for. One view serves every player seated in turn.
class KOParticles;
class TearsParticles;

class PlayerView : public rt::SymbolClip {
  public:
    static constexpr const char* MOTION_WAIT = "wait";
    static constexpr const char* MOTION_HAPPY = "happy";
    static constexpr const char* MOTION_ANGRY = "angry";
    static constexpr double REST_Y = 75;

    static std::shared_ptr<PlayerView> create();
    ~PlayerView() override;

    void setPlayer(PlayerPtr player, double rotation = 0, double zOffset = 0);
    void wait();
    void happy();
    void very_happy();
    void angry();
    void clap();
    void shame();
    void KO();
    void cry();
    void hide() { setVisible(false); }
    void show() { setVisible(true); }
    void lightOn() {}
    void lightOff() {}
    void dispose();

    rt::Signal<> onAvatarLoaded;

    const PlayerPtr& player() const { return player_; }
    const std::shared_ptr<Avatar2D>& avatar() const { return avatar_; }
    const std::shared_ptr<Avatar2D>& dummy() const { return dummy_; }
    const std::string& currentAnim() const { return currentAnim_; }
    bool loaded() const { return loaded_; }
    const std::shared_ptr<rt::DisplayObjectContainer>& containerAvatar() const {
        return containerAvatar_;
    }
    // The tears and KO effects, present once the avatar has finished loading.
    const std::shared_ptr<TearsParticles>& tears() const { return pTears_; }
    const std::shared_ptr<KOParticles>& ko() const { return pKo_; }

  private:
    PlayerView();
    void release();
    void loadDummy();
    void loadFull();
    void onFullProgress(const std::shared_ptr<Avatar2D>& avatar);
    void fadeIn(const std::shared_ptr<Avatar2D>& shown);
    void onFullComplete(const std::shared_ptr<Avatar2D>& rendered);
    void addEffects();
    void destroyEffects();
    void playAnimation(std::string name, const std::string& motion);
    // One cycle of the motion in force; ends at rest while a question is being played.
    void cycle(const std::string& motion);
    bool atRestForQuestion();
    void toRest();
    double random01();

    PlayerPtr player_;
    double rotation_ = 0, zOffset_ = 0;
    std::shared_ptr<Avatar2D> avatar_, dummy_, pendingFull_;
    std::shared_ptr<rt::DisplayObjectContainer> containerAvatar_;
    std::shared_ptr<TearsParticles> pTears_;
    std::shared_ptr<KOParticles> pKo_;
    std::string currentAnim_ = MOTION_WAIT;
    std::uint32_t happyStart_ = 0;
    // Bumped by every new player and by dispose: a render or a delayed step of an earlier
    // generation finds it changed and does nothing.
    std::uint64_t generation_ = 0;
    bool loaded_ = false;
    std::mt19937 random_;
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
