#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

#include "platform/net/HttpTransport.h"

namespace rt {

// The real HTTP transport: libcurl's multi interface, advanced only by `pump`, so that every
// reply is delivered on the thread that pumps (the frame host's). Certificates are checked;
// redirects are followed by hand so that the request's own headers never reach another origin,
// and a POST redirected there with its method kept (307, 308) fails instead of going again.
class CurlTransport : public HttpTransport {
  public:
    CurlTransport();
    // Drops every request without calling back.
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    Handle send(HttpRequest request, Callback callback) override;
    void cancel(Handle handle) override;

    // Moves the transfers on and delivers the finished ones. With waitMs above 0 it first waits
    // up to that long for network activity (tests and benchmarks; the frame host passes 0).
    void pump(int waitMs = 0);
    // Requests sent and not yet delivered or cancelled.
    std::size_t pending() const { return transfers_.size() + ready_.size(); }
    // Has the frame host pump this transport each frame, until it is destroyed (again after
    // the pumps were cleared).
    void attachToFramePumps();

  private:
    struct Transfer;
    struct Ready {
        Handle handle;
        Callback callback;
        HttpResponse response;
    };

    bool start(Transfer& t);
    void finishHop(Transfer& t, int code);
    // Hands the pieces of streamed replies that arrived to their receivers.
    void deliverPieces();
    void fail(Handle handle, Callback callback, int errorId, const std::string& detail);
    void release(Transfer& t);

    void* multi_ = nullptr;  // CURLM*
    Handle nextHandle_ = 1;
    std::unordered_map<Handle, std::unique_ptr<Transfer>> transfers_;
    std::deque<Ready> ready_;
    std::uint64_t pumpId_ = 0;
};

}  // namespace rt
