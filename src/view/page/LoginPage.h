#pragma once

#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"
#include "view/page/IPage.h"

namespace velto {

// The page of the two ways in: it logs in again the way stored from an earlier run and moves
// to the home page as soon as a current user id is stored.
class LoginPage : public rt::SymbolClip, public IPage {
  public:
    static constexpr const char* NAME = "login";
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

  private:
    void startConnection();
    void stopConnection();
    void checkUser();
    void onSocialLoginFailed(const rt::Value& error);
    void showChoice(bool on);

    rt::ScopedConnection frameCheck_;
    rt::ScopedConnection loginFailed_;
    std::vector<rt::ScopedConnection> clicks_;
    bool connecting_ = false;
};

}  // namespace velto
