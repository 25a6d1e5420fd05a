/*
 * Races an HTTP request against a wall-clock timer and hands the caller whichever ends first.
 * `send` arms the timer, then starts the transport; each side's callback stops the other before it
 * runs the shared caller's callback. An id of 0 means there is nothing to stop, and `cancel`
 * relies on that.
 */
#include "utils/TimedRequest.h"

#include <memory>
#include <string>
#include <utility>

namespace velto {

void TimedRequest::send(rt::HttpRequest request, double timeoutMs,
                        rt::HttpTransport::Callback callback) {
    cancel();
    // The transport's own limit as well, for a host whose timers stop running.
    request.timeoutMs = timeoutMs;
    auto done = std::make_shared<rt::HttpTransport::Callback>(std::move(callback));
    // Copied now because `request` is moved into the transport below, while the timeout reply
    // still has to name its url.
    std::string url = request.url;
    timer_ = rt::WallTimers::setTimeout(
        [this, done, url, timeoutMs] {
            timer_ = 0;
            if (handle_ != 0) {
                rt::HttpTransport::current().cancel(handle_);
                handle_ = 0;
            }
            rt::HttpResponse timedOut;
            timedOut.url = url;
            timedOut.errorId = rt::ERROR_TIMED_OUT;
            timedOut.error =
                "no complete reply within " + std::to_string(static_cast<long>(timeoutMs)) + " ms";
            (*done)(timedOut);
        },
        timeoutMs);
    handle_ = rt::HttpTransport::current().send(std::move(request),
                                                [this, done](const rt::HttpResponse& r) {
                                                    // Both ids are 0 before the callback runs, so a
                                                    // callback that sends again finds nothing left to
                                                    // cancel.
                                                    handle_ = 0;
                                                    rt::WallTimers::clear(timer_);
                                                    timer_ = 0;
                                                    (*done)(r);
                                                });
}

void TimedRequest::cancel() {
    if (handle_ != 0) {
        rt::HttpTransport::current().cancel(handle_);
        handle_ = 0;
    }
    if (timer_ != 0) {
        rt::WallTimers::clear(timer_);
        timer_ = 0;
    }
}

}  // namespace velto
