#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classes/IPage.h"
#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"

namespace velto {

class ActionButton;

// The page of the two ways in: it logs in again the way stored from an earlier run and moves
// to the home page as soon as a current user id is stored, whoever stored it. In debug mode it
// adds the test users and a store eraser.
class LoginPage : public rt::SymbolClip, public IPage {
  public:
    static constexpr const char* NAME = "login";
    static constexpr const char* TEST_USER_SEPARATOR = "#$$#";
    static constexpr std::uint32_t TEST_USER_COLOR = 0x008080;

    struct TestUser {
        double userId = 0;
        std::string pseudo;
    };

    LoginPage();
    ~LoginPage() override;

    void init(const PageData& data) override;
    void enter(const PageData& data) override;
    bool exit(const std::string& nextPage) override;
    std::string pageName() const override { return NAME; }
    rt::DisplayObjectPtr display() override { return shared_from_this(); }

    void connectAsGuest();
    void connectWithFacebook();
    // Whether a login is under way (the choice hidden).
    bool connecting() const { return connecting_; }
    bool checkingEachFrame() const { return frameCheck_.valid(); }

    // TEST_USERLIST then the last player used, reversed: the last player used comes first.
    // Entries without a positive user id are skipped.
    static std::vector<TestUser> testUsers();
    const std::vector<std::shared_ptr<ActionButton>>& testUserButtons() const {
        return testButtons_;
    }

  private:
    void initDebugTools();
    void startConnection();
    void stopConnection();
    void checkUser();
    void onSocialLoginFailed(const rt::Value& failure);
    void showChoice(bool on);

    rt::ScopedConnection frameCheck_;
    rt::ScopedConnection loginFailed_;
    std::vector<rt::ScopedConnection> listeners_;
    std::vector<std::shared_ptr<ActionButton>> testButtons_;
    bool connecting_ = false;
};

}  // namespace velto
