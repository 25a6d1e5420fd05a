/*
 * Hands the navigation one factory per page under that page's NAME. Registering builds no page;
 * each call of a factory makes a new shared one, so no state carries over through it.
 */
#include "view/page/Pages.h"

#include "classes/Navigation.h"
#include "view/page/GamePage.h"
#include "view/page/HomePage.h"
#include "view/page/LoadingPage.h"
#include "view/page/LoginPage.h"

namespace velto {

void Pages::registerAll() {
    Navigation::registerPage(LoadingPage::NAME, [] { return std::make_shared<LoadingPage>(); });
    Navigation::registerPage(LoginPage::NAME, [] { return std::make_shared<LoginPage>(); });
    Navigation::registerPage(HomePage::NAME, [] { return std::make_shared<HomePage>(); });
    Navigation::registerPage(GamePage::NAME, [] { return std::make_shared<GamePage>(); });
}

}  // namespace velto
