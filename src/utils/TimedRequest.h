#pragma once

#include <functional>

#include "platform/net/HttpTransport.h"
#include "platform/net/WallTimers.h"

namespace velto {

// One HTTP request that ends within its time on the wall clock: past it the request is dropped
// and the callback gets an ERROR_TIMED_OUT reply, so that a server that accepts and never
// answers cannot hold a download for good. The callback runs once, never after `cancel` or the
// object's end.
class TimedRequest {
  public:
    // Files and pictures: what has not fully arrived by then is taken as stalled.
    static constexpr double DOWNLOAD_TIMEOUT_MS = 30000;

    TimedRequest() = default;
    TimedRequest(const TimedRequest&) = delete;
    TimedRequest& operator=(const TimedRequest&) = delete;
    ~TimedRequest() { cancel(); }

    // Sends `request`, cancelling one still under way.
    void send(rt::HttpRequest request, double timeoutMs, rt::HttpTransport::Callback callback);
    void cancel();
    bool pending() const { return handle_ != 0; }

  private:
    rt::HttpTransport::Handle handle_ = 0;
    rt::WallTimers::Id timer_ = 0;
};

}  // namespace velto
