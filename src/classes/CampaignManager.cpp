/*
 * Keeps the one current campaign in state shared by the whole process. getCampaign posts the
 * request, the reply replaces the stored data and then announces it through updated, and the
 * popup, view and click methods work from that data. Those three return at once while there is no
 * campaign, so callers need not check first.
 */
#include "classes/CampaignManager.h"

#include "classes/IHomePopups.h"
#include "classes/Player.h"
#include "classes/ads/AdsAPI.h"
#include "classes/popup/PopupManager.h"
#include "platform/core/StaticResets.h"
#include "platform/net/Url.h"
#include "remoting/CallManager.h"
#include "utils/IBrowser.h"
#include "utils/IShellInfo.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"

namespace velto {

namespace {
// Initialising this constant registers the reset; its value is never read, hence maybe_unused.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "CampaignManager", [] { CampaignManager::reset(); });
}  // namespace

namespace {

struct State {
    std::optional<CampaignData> data;
    rt::Signal<> updated;
};

State& st() {
    // Built on first use, so code that runs during static initialisation can already reach it.
    static State s;
    return s;
}

int userId() {
    const auto& me = Player::me();
    // 0 stands for no local player; getCampaign returns before it could send that.
    return me ? me->AMFUserId : 0;
}

// The session key goes with the page only when the page is on the service's own site.
bool mayCarryKey(const std::string& url) {
    if (url.rfind("http", 0) != 0) {
        return true;
    }
    std::string service = CallManager::serviceOrigin();
    // Without a known service origin the answer is no, even if the address has an empty origin too
    // and the two would compare equal.
    return !service.empty() && rt::Url::origin(url) == service;
}

}  // namespace

const std::optional<CampaignData>& CampaignManager::data() {
    return st().data;
}

rt::Signal<>& CampaignManager::updated() {
    return st().updated;
}

void CampaignManager::getCampaign() {
    if (!Player::me()) {
        return;
    }
    Log::info("[CampaignManager::getCampaign]");
    const IShellInfo& app = ShellInfo::get();
    CallManager::httpPost("campaign/getCampaign",
                          rt::Value::object({{"userId", userId()},
                                             {"platform", app.appPlatform()},
                                             {"provider", app.appProvider()},
                                             {"version", app.version()}}),
                          [](const rt::Value& reply) { onGetCampaignComplete(reply); });
}

void CampaignManager::onGetCampaignComplete(const rt::Value& reply) {
    Log::info("[CampaignManager::onGetCampaignComplete]", reply.toJson());
    // A reply that is no object ("null" among them) holds no campaign.
    st().data = CampaignData::fromJson(reply);
    // Dispatched after the data is stored, so listeners read the new campaign, and also when the
    // reply held none, so they can take an old one down.
    st().updated.dispatch();
}

void CampaignManager::showPopup(const std::string& placement) {
    const auto& d = st().data;
    if (!d || !d->popup) {
        return;
    }
    Log::info("[CampaignManager::showPopup]", placement);
    // The home popups may supply no popup for the placement, in which case nothing opens.
    if (auto popup = HomePopups::get().campaignPopup(placement)) {
        PopupManager::show(std::move(popup), "popup_campaign");
    }
}

void CampaignManager::onView(const std::string& placement) {
    const auto& d = st().data;
    if (!d) {
        return;
    }
    Log::info("[CampaignManager::onView]");
    CallManager::httpPost(
        "campaign/view",
        rt::Value::object({{"userId", userId()}, {"campaignId", d->id}, {"placement", placement}}));
}

void CampaignManager::onClick(const std::string& placement) {
    const auto& d = st().data;
    if (!d) {
        return;
    }
    Log::info("[CampaignManager::onClick]");
    rt::Value params = rt::Value::object({{"placement", placement}});
    if (mayCarryKey(d->url)) {
        params.set("authKey", LocalStorage::getGlobalOption("authKey", ""));
    }
    Browser::get().openURL(d->url, params, true);
    // Only a flag is set here; the reward check itself runs elsewhere.
    AdsAPI::checkRewardsScheduled = true;
}

void CampaignManager::reset() {
    auto& s = st();
    s.data.reset();
    // Listeners are dropped along with the data, so whoever needs updates after a reset must
    // subscribe again.
    s.updated.removeAll();
}

}  // namespace velto
