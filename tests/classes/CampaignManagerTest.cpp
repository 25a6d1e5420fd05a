/*
 * Runs CampaignManager against a fake HTTP service, a popup builder and a browser that record what
 * they are asked for. A test fetches a campaign reply, then shows, views or clicks it, and looks
 * at the recorded placements, requests and opened pages. The manager keeps its campaign and
 * listeners in static state, so the fixture resets it before and after each test. Requests and
 * replies move only with frame(), which the fetch helper calls around the reply.
 */
#include "classes/CampaignManager.h"

#include <gtest/gtest.h>

#include "classes/IHomePopups.h"
#include "classes/PlayerWorld.h"
#include "classes/popup/PopupManager.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"

namespace velto::test {
namespace {

const char* const FULL = R"({"id":77,"url":"promo/spring","popup":{"title":"<b>Spring</b>",
"instructions":"Play now","offer":"2 for 1","button":"Go","picture":"p.png"},
"placements":{"noCredit":true},"macaron":{"label":"New!"}})";

// The campaign popup's part in the flow: built for a placement and shown.
class FakeCampaignPopup : public rt::Sprite, public IPopup {
  public:
    // The popup hands out a pointer to its own signal, which therefore lives exactly as long as
    // the popup.
    ClosedSignal* closed() override { return &closed_; }
    void onOpening() override {}
    void onOpened() override {}
    void onClosing() override {}
    void onClosed() override {}

  private:
    ClosedSignal closed_;
};

struct Opened {
    std::string url;
    rt::Value params;
    bool external = false;
};

// Builds a campaign popup for each placement asked.
struct CampaignPopups : StandInHomePopups {
    // Refers to the fixture's list, so a test can read and clear it after the builder has been
    // handed over to HomePopups.
    std::vector<std::string>& placements;
    explicit CampaignPopups(std::vector<std::string>& p) : placements(p) {}
    std::shared_ptr<IPopup> campaignPopup(const std::string& placement) override {
        placements.push_back(placement);
        return std::make_shared<FakeCampaignPopup>();
    }
};

// The application, with a browser that keeps what it was asked to open.
struct RecordingBrowser : IBrowser {
    // Refers to the fixture's list as well; the browser itself belongs to Browser once installed.
    std::vector<Opened>& opened;
    explicit RecordingBrowser(std::vector<Opened>& o) : opened(o) {}
    void openURL(const std::string& url, const rt::Value& params, bool external) override {
        opened.push_back({url, params, external});
    }
};

class CampaignManagerTest : public PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        // Done before the listener below is added, so that updates counts this test's signals
        // alone.
        CampaignManager::reset();
        PopupManager::reset();
        stage = rt::Stage::create(800, 480);
        layer = rt::Sprite::create();
        stage->addChild(layer);
        // Popups need a layer to open on; it sits on a real stage so that showPopup can run in
        // full.
        PopupManager::setLayer(layer);
        // This key is the authKey expected later in the parameters of the opened page.
        loggedIn("KEY-7");
        services.platform = "android";
        services.provider = "guest";
        CampaignManager::updated().add([this] { ++updates; });
        HomePopups::install(std::make_shared<CampaignPopups>(placements));
        Browser::install(std::make_shared<RecordingBrowser>(opened));
    }
    void TearDown() override {
        CampaignManager::reset();
        PopupManager::reset();
        PlayerWorld::TearDown();
    }
    // The first frame sends the request, so that there is something to answer; the second delivers
    // the reply to the manager.
    void fetch(const std::string& reply) {
        CampaignManager::getCampaign();
        frame();
        http.replyHttp("campaign/getCampaign", reply);
        frame();
    }
    // Returns the form fields of the pending request to the path. When there is none it records a
    // failure and returns an empty object, as the negative index must not reach the list.
    rt::Value fieldsOf(const std::string& path) {
        int i = http.findRequest(path);
        EXPECT_GE(i, 0) << path;
        return i < 0 ? rt::Value::object()
                     : FakeHttpService::formFields(
                           http.pending[static_cast<std::size_t>(i)].request.body);
    }

    std::shared_ptr<rt::Stage> stage;
    std::shared_ptr<rt::Sprite> layer;
    int updates = 0;
    std::vector<std::string> placements;
    std::vector<Opened> opened;
};

TEST_F(CampaignManagerTest, FetchCarriesThePlayerAndTheBuild) {
    CampaignManager::getCampaign();
    frame();
    rt::Value f = fieldsOf("campaign/getCampaign");
    EXPECT_EQ(f["userId"].toString(), "4242");
    EXPECT_EQ(f["platform"].toString(), "android");
    EXPECT_EQ(f["provider"].toString(), "guest");
    EXPECT_EQ(f["version"].toString(), "1.3.300");
    http.replyHttp("campaign/getCampaign", FULL);
    frame();
    // Stops the test here if no campaign was kept, since the next line dereferences it.
    ASSERT_TRUE(CampaignManager::data().has_value());
    const auto& d = *CampaignManager::data();
    EXPECT_EQ(d.id.toInt(), 77);
    EXPECT_EQ(d.url, "promo/spring");
    ASSERT_TRUE(d.popup.has_value());
    EXPECT_EQ(d.popup->title, "<b>Spring</b>");
    EXPECT_EQ(d.popup->offer, "2 for 1");
    EXPECT_EQ(d.popup->picture, "p.png");
    EXPECT_TRUE(d.placements.noCredit);
    EXPECT_EQ(d.macaron.label, "New!");
    // One fetch gives one signal.
    EXPECT_EQ(updates, 1);
    EXPECT_NE(logText().find("[CampaignManager::onGetCampaignComplete]"), std::string::npos);
}

TEST_F(CampaignManagerTest, EveryReplyReplacesTheCampaign) {
    struct Case {
        const char* name;
        const char* reply;
        bool held;
        bool popup;
        bool noCredit;
    };
    // A reply that is null or no object clears the campaign. An object is kept even when parts are
    // missing: without a popup the placements still count, and without placements noCredit is
    // false.
    const Case cases[] = {
        {"full", FULL, true, true, true},
        {"null", "null", false, false, false},
        {"no popup", R"({"id":3,"url":"x","placements":{"noCredit":true}})", true, false, true},
        {"no offer", R"({"id":4,"url":"x","popup":{"title":"t"}})", true, true, false},
        {"no object", "42", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the full campaign, so anything left over from it would show after
        // the second fetch.
        fetch(FULL);
        int before = updates;
        placements.clear();
        PopupManager::closeAll();
        fetch(c.reply);
        // The signal is sent for a cleared campaign too, so listeners learn that it is gone.
        EXPECT_EQ(updates, before + 1);
        EXPECT_EQ(CampaignManager::data().has_value(), c.held);
        if (c.held) {
            EXPECT_EQ(CampaignManager::data()->popup.has_value(), c.popup);
            EXPECT_EQ(CampaignManager::data()->placements.noCredit, c.noCredit);
        }
        CampaignManager::showPopup("enterHome");
        // A popup is built only when the campaign has one, whatever placement is asked.
        EXPECT_EQ(placements.size(), c.popup ? 1u : 0u);
        if (c.popup) {
            EXPECT_TRUE(PopupManager::isOpened("popup_campaign"));
        }
    }
    fetch(R"({"id":4,"url":"x","popup":{"title":"t"}})");
    // A missing offer stays distinct from an empty one.
    EXPECT_EQ(CampaignManager::data()->popup->offer, std::nullopt);
}

TEST_F(CampaignManagerTest, AFailedFetchKeepsTheCampaignAndTheWaitingListener) {
    fetch(FULL);
    int shown = 0;
    // A one-time listener is used up by its first signal, so a signal sent on failure would lose
    // it.
    CampaignManager::updated().addOnce([&] { ++shown; });
    CampaignManager::getCampaign();
    frame();
    // The reply arrives but carries an error, and is treated as a failure: the old campaign stays
    // and nothing is signalled.
    http.replyHttp("campaign/getCampaign", "{\"error\":\"down\",\"errorCode\":500}");
    frame();
    EXPECT_TRUE(CampaignManager::data().has_value());
    EXPECT_EQ(shown, 0);
    // The next good reply, though it clears the campaign, reaches the listener that was still
    // waiting.
    fetch("null");
    EXPECT_EQ(shown, 1);
}

TEST_F(CampaignManagerTest, ThePlacementTravelsFromThePopupToTheReportAndThePage) {
    fetch(FULL);
    struct Case {
        const char* shownWith;  // nullptr: no argument
        const char* placement;
    };
    // Without an argument the placement is the text undefined, and it must go through the popup,
    // the report and the page in that form.
    const Case cases[] = {{"noCredit", "noCredit"}, {nullptr, "undefined"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        placements.clear();
        opened.clear();
        // Closes the popup of the round before, or isOpened below would be true without a new one.
        PopupManager::closeAll();
        if (c.shownWith) {
            CampaignManager::showPopup(c.shownWith);
        } else {
            CampaignManager::showPopup();
        }
        ASSERT_EQ(placements.size(), 1u);
        EXPECT_EQ(placements[0], c.placement);
        EXPECT_TRUE(PopupManager::isOpened("popup_campaign"));
        // What the popup does with its placement once opened and when its button is pressed.
        CampaignManager::onView(placements[0]);
        frame();
        rt::Value view = fieldsOf("campaign/view");
        EXPECT_EQ(view["userId"].toString(), "4242");
        EXPECT_EQ(view["campaignId"].toString(), "77");
        EXPECT_EQ(view["placement"].toString(), c.placement);
        // Answers this round's report before the next round sends its own to the same path.
        http.replyHttp("campaign/view", "true");
        // Cleared just before the click, so the check at the end shows that onClick set it.
        AdsAPI::checkRewardsScheduled = false;
        CampaignManager::onClick(placements[0]);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].url, "promo/spring");
        EXPECT_TRUE(opened[0].external);
        EXPECT_EQ(opened[0].params["placement"].toString(), c.placement);
        EXPECT_EQ(opened[0].params["authKey"].toString(), "KEY-7");
        EXPECT_TRUE(AdsAPI::checkRewardsScheduled);
    }
}

TEST_F(CampaignManagerTest, NothingWithoutACampaign) {
    // No fetch has been made, so the three calls must return without a popup, a request or an
    // opened page.
    CampaignManager::showPopup("firstHome");
    CampaignManager::onView("firstHome");
    CampaignManager::onClick("firstHome");
    frame();
    EXPECT_TRUE(http.pending.empty());
    EXPECT_TRUE(placements.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(AdsAPI::checkRewardsScheduled);
}

TEST_F(CampaignManagerTest, TheSessionKeyOnlyGoesToTheServicesOwnSite) {
    struct Case {
        const char* url;
        bool withKey;
    };
    // The key goes with a relative path and with an address on the same scheme and host. The https
    // address has the right host but another scheme and gets none. The fourth begins with the same
    // characters as the service's address, yet its host is longer, so comparing beginnings alone
    // would not do.
    const Case cases[] = {
        {"promo/spring", true},
        {"http://svc.test/promo", true},
        {"https://svc.test/promo", false},
        {"http://svc.test.evil.example/promo", false},
        {"https://partner.example/offer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        fetch(std::string(R"({"id":1,"url":")") + c.url + "\"}");
        opened.clear();
        CampaignManager::onClick("enterHome");
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].url, c.url);
        // Only the key depends on the address: the page opens and the placement is sent in each
        // case.
        EXPECT_EQ(opened[0].params.has("authKey"), c.withKey);
        EXPECT_EQ(opened[0].params["placement"].toString(), "enterHome");
    }
}

}  // namespace
}  // namespace velto::test
