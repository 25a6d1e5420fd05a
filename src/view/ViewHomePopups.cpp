#include "view/ViewHomePopups.h"

#include "view/home/HomeScreen.h"

namespace velto {

void ViewHomePopups::setNewsList(const std::vector<NewsItem>& items) {
    if (auto* screen = HomeScreen::instance()) {
        screen->setNewsList(&items);
    }
}

}  // namespace velto
