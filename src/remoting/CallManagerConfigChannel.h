#pragma once

#include "utils/IConfigChannel.h"

namespace velto {

// The configuration's request as a form POST through CallManager.
class CallManagerConfigChannel : public IConfigChannel {
  public:
    void post(const std::string& url, const rt::Value& vars, OnReply onReply,
              OnError onError) override;
};

}  // namespace velto
