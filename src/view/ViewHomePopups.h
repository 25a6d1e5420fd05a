#pragma once

#include <vector>

#include "classes/IHomePopups.h"

namespace velto {

// The home screen's news through the news screen of the home page; the feature popups stay
// as the stand-in has them.
class ViewHomePopups : public StandInHomePopups {
  public:
    void setNewsList(const std::vector<NewsItem>& items) override;
};

}  // namespace velto
