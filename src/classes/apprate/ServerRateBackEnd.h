#pragma once

#include "classes/apprate/IRateBackEnd.h"

namespace velto {

// The rating of a device without a store extension: the server decides after each game whether
// to prompt (QBELL_SVC.checkRate), and the store page opens nothing.
class ServerRateBackEnd : public IRateBackEnd {
  public:
    // Asks the server unless the player rated already.
    void incrementCounter(Callback callback, const std::string& origin) override;
    void hardRate() override {}
};

}  // namespace velto
