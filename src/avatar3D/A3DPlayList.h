/*
 * Holds the queue, the current play and the default entry from which the next animation is chosen.
 * Objects come from create because the weak reference taken while an animation loads needs shared
 * ownership.
 */
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "avatar3D/A3DAnimationController.h"
#include "platform/three/NodeController.h"

namespace velto {

// Chains animations on a controller with cross-fades, run by the engine before the blend.
class A3DPlayList : public rt::NodeController, public std::enable_shared_from_this<A3DPlayList> {
  public:
    // These defaults differ from those of play and add, which neither loop nor cross-fade unless
    // told to.
    struct Entry {
        std::string name;
        bool loop = true;
        double speed = 1;
        double transition = 1000;  // ms
    };

    static std::shared_ptr<A3DPlayList> create(A3DAnimationController* controller);
    ~A3DPlayList() override;

    void play(const std::string& name, bool loop = false, double speed = 1, double transition = 0);
    void add(const std::string& name, bool loop = false, double speed = 1, double transition = 0,
             bool now = false);
    void playNext();
    void update() override;
    const A3DAnimationPlayPtr& currentAnimation() const { return current_; }
    const std::string& defaultAnimationName() const { return default_.name; }
    void setDefaultAnimationName(const std::string& name);
    std::size_t queued() const { return queue_.size(); }

  private:
    explicit A3DPlayList(A3DAnimationController* controller) : controller_(controller) {}

    // Not owned; it has to outlive the play list.
    A3DAnimationController* controller_;
    Entry default_{"", true, 1, 1000};
    std::deque<Entry> queue_;
    A3DAnimationPlayPtr current_;
    rt::Connection currentStopped_;
    rt::Connection awaited_;
    // Set while add waits for an animation to load, so that update does not start the default in
    // the meantime.
    bool waiting_ = false;
};
using A3DPlayListPtr = std::shared_ptr<A3DPlayList>;

}  // namespace velto
