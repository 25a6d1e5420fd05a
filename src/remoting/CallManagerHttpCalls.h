#pragma once

#include "utils/IHttpCalls.h"

namespace velto {

// The lower layers' HTTP calls through CallManager's queue, pools and retries.
class CallManagerHttpCalls : public IHttpCalls {
  public:
    void get(const std::string& url, const rt::Value& params, OnReply onReply, OnError onError,
             const rt::Value& options = {}) override;
    void post(const std::string& url, const rt::Value& params, OnReply onReply, OnError onError,
              const rt::Value& options = {}) override;
    void addDedicatedLoader(const std::string& name, int count) override;
};

}  // namespace velto
