#include "classes/ads/AdsAPI.h"

#include "platform/core/StaticResets.h"
#include "utils/LocalStorage.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "AdsAPI", [] { AdsAPI::reset(); });
}  // namespace

namespace {

struct State {
    std::shared_ptr<AdsAPI> backEnd;
    bool initialised = false;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

std::optional<std::string> AdsAPI::adIdentifier;
bool AdsAPI::checkRewardsScheduled = false;

void AdsAPI::setup(std::shared_ptr<AdsAPI> b) {
    state().backEnd = std::move(b);
    init();
}

void AdsAPI::init() {
    auto& st = state();
    if (!st.backEnd || st.initialised) {
        return;
    }
    st.backEnd->_init();
}

void AdsAPI::onInitializedHandler() {
    state().initialised = true;
}

bool AdsAPI::isInitialised() {
    return state().initialised;
}

bool AdsAPI::isAvailable() {
    return state().backEnd && state().initialised;
}

void AdsAPI::prepareAd(const std::string& placement) {
    if (isAvailable() && adsEnabled()) {
        state().backEnd->_prepareAd(placement);
    }
}

void AdsAPI::showAd(const std::string& placement) {
    if (isAvailable() && adsEnabled()) {
        state().backEnd->_showAd(placement);
    }
}

void AdsAPI::hideAd() {
    if (isAvailable()) {
        state().backEnd->_hideAd();
    }
}

void AdsAPI::engagementAction(const std::string& step) {
    if (isAvailable()) {
        state().backEnd->_engagementAction(step);
    }
}

void AdsAPI::trackEvent(const std::string& name, const std::string& category,
                        const rt::Value& label, double value) {
    if (isAvailable()) {
        state().backEnd->_trackEvent(name, category, label, value);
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

void AdsAPI::reset() {
    state() = State{};
    adIdentifier.reset();
    checkRewardsScheduled = false;
}

}  // namespace velto
