/*
 * Runs a countdown by recomputing the time left from a start timestamp on each frame, so late or
 * dropped frames add no drift. The operations that set the time go through update(), which
 * switches the frame listener on or off and dispatches the tick and completion events.
 */
#include "classes/GameChrono.h"

#include <cmath>

#include "platform/core/Clock.h"
#include "utils/Config.h"
#include "utils/Updater.h"

namespace velto {

namespace {
double now() {
    return rt::Clock::current().now();
}
double secondsUp(double ms) {
    return std::ceil(ms / 1000);
}
}  // namespace

GameChrono::GameChrono() {
    stop();
}

GameChrono::~GameChrono() {
    setCounting(false);
}

void GameChrono::start(double ms) {
    msTimeLeft_ = ms + Config::getNum("DEFAULT_LAG");
    msStartTime_ = msTimeLeft_;
    startTimeTs_ = now();
    isPaused_ = false;
    msTotalTime_ = 0;
    update();
    onEvent.dispatch(EVENT_START);
}

void GameChrono::adjust(double ms) {
    msTimeLeft_ = ms;
    msTotalTime_ = msStartTime_ - ms;
    // The start is moved back so that the next frame computes the same time left. After a start at
    // 10000, adjust(4000) gives a total of 6000 and a start 6000 ms ago.
    startTimeTs_ = now() - msTotalTime_;
    update();
    onEvent.dispatch(EVENT_ADJUST);
}

void GameChrono::pause() {
    isPaused_ = true;
    onEvent.dispatch(EVENT_PAUSE);
}

void GameChrono::pause(double ms) {
    pause();
    adjust(ms);
}

void GameChrono::resume() {
    isPaused_ = false;
    onEvent.dispatch(EVENT_RESUME);
}

void GameChrono::resume(double ms) {
    resume();
    adjust(ms);
}

void GameChrono::stop() {
    msTimeLeft_ = 0;
    update();
}

void GameChrono::dispose() {
    onEvent.removeAll();
    setCounting(false);
}

int GameChrono::secondLeft() const {
    return static_cast<int>(secondsUp(msTimeLeft_));
}

void GameChrono::update() {
    // Counting is on exactly while time is left, whichever operation set it.
    setCounting(msTimeLeft_ > 0);
    // Both comparisons need the value of the previous update, which is why it is stored last.
    // Going from 4200 to 3900 changes the rounded seconds from 5 to 4 and fires the second tick.
    if (secondsUp(msTimeLeft_) != secondsUp(previousTimeLeft_)) {
        onEvent.dispatch(EVENT_SECOND_TICK);
    }
    if (msTimeLeft_ != previousTimeLeft_) {
        onEvent.dispatch(EVENT_TICK);
    }
    if (msTimeLeft_ <= 0) {
        msTimeLeft_ = 0;
        setCounting(false);
        // This is dispatched on every update that finds no time left, so calling stop() on a
        // stopped countdown announces completion again.
        onEvent.dispatch(EVENT_COMPLETE);
    }
    previousTimeLeft_ = msTimeLeft_;
}

void GameChrono::onFrame() {
    if (isPaused_) {
        return;
    }
    msTotalTime_ = now() - startTimeTs_;
    msTimeLeft_ = msStartTime_ - msTotalTime_;
    update();
}

void GameChrono::setCounting(bool on) {
    // A valid connection means the listener is already attached; returning here prevents a second
    // one.
    if (on == frame_.valid()) {
        return;
    }
    if (on) {
        frame_ = Updater::updated().add([this] { onFrame(); }, this);
    } else {
        frame_.disconnect();
    }
}

}  // namespace velto
