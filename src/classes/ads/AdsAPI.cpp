/*
 * Passes advertising calls to the device's back end once two conditions hold: setup has turned the
 * facade on, and the back end has reported itself ready. Until then calls are dropped, not queued.
 * Preparing and showing an ad also need the user's own option, which is read from local storage on
 * each call.
 */
#include "classes/ads/AdsAPI.h"

#include "classes/ads/IAdsBackEnd.h"
#include "platform/core/StaticResets.h"
#include "utils/LocalStorage.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "AdsAPI", [] { AdsAPI::reset(); });
}  // namespace

namespace {

struct State {
    bool on = false;
    bool initialised = false;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

std::optional<std::string> AdsAPI::adIdentifier;
bool AdsAPI::checkRewardsScheduled = false;

void AdsAPI::setup() {
    // The flag must be set before init, which returns at once while the facade is off.
    state().on = true;
    init();
}

void AdsAPI::init() {
    auto& st = state();
    if (!st.on || st.initialised) {
        return;
    }
    // Readiness is recorded only when the back end runs this callback. NullAdsBackEnd never runs
    // it, so isAvailable stays false there.
    AdsBackEnd::get().init([] { state().initialised = true; });
}

bool AdsAPI::isInitialised() {
    return state().initialised;
}

bool AdsAPI::isAvailable() {
    return state().on && state().initialised;
}

void AdsAPI::prepareAd(const std::string& placement) {
    if (isAvailable() && adsEnabled()) {
        AdsBackEnd::get().prepareAd(placement);
    }
}

void AdsAPI::showAd(const std::string& placement) {
    if (isAvailable() && adsEnabled()) {
        AdsBackEnd::get().showAd(placement);
    }
}

void AdsAPI::hideAd() {
    // The user's option is not checked here, so an ad already on screen can still be hidden after
    // ads are switched off.
    if (isAvailable()) {
        AdsBackEnd::get().hideAd();
    }
}

void AdsAPI::engagementAction(const std::string& step) {
    if (isAvailable()) {
        AdsBackEnd::get().engagementAction(step);
    }
}

void AdsAPI::trackEvent(const std::string& name, const std::string& category,
                        const rt::Value& label, double value) {
    if (isAvailable()) {
        AdsBackEnd::get().trackEvent(name, category, label, value);
    }
}

bool AdsAPI::adsEnabled() {
    return LocalStorage::getUserOption("offers_ads", false).toBoolean();
}
void AdsAPI::setAdsEnabled(bool on) {
    LocalStorage::setUserOption("offers_ads", on);
}
bool AdsAPI::offerwallEnabled() {
    return LocalStorage::getUserOption("offers_offerwall", false).toBoolean();
}
void AdsAPI::setOfferwallEnabled(bool on) {
    LocalStorage::setUserOption("offers_offerwall", on);
}
bool AdsAPI::videosEnabled() {
    return LocalStorage::getUserOption("offers_videos", false).toBoolean();
}
void AdsAPI::setVideosEnabled(bool on) {
    LocalStorage::setUserOption("offers_videos", on);
}

// The per-user options live in local storage and keep their values.
void AdsAPI::reset() {
    state() = State{};
    AdsBackEnd::reset();
    adIdentifier.reset();
    checkRewardsScheduled = false;
}

}  // namespace velto
