#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/net/HttpTransport.h"
#include "platform/net/WallTimers.h"

namespace velto {

// One pooled loader of the HTTP channel: carries one request at a time, over the runtime's
// HTTP transport or, for a path that is no http address, from the application's folder.
class CallLoader {
  public:
    using Reply = std::function<void(const rt::HttpResponse&)>;

    explicit CallLoader(std::string id) : id_(std::move(id)) {}
    ~CallLoader() { close(); }
    CallLoader(const CallLoader&) = delete;
    CallLoader& operator=(const CallLoader&) = delete;

    const std::string& id() const { return id_; }
    // The URL being loaded, nullopt when idle.
    const std::optional<std::string>& url() const { return url_; }
    bool available() const { return !url_; }

    // Takes the loader for `url` and sends the request; the reply comes later, never from
    // inside this call. A request already under way is dropped first.
    void load(const std::string& url, rt::HttpRequest request, Reply onReply);
    // Drops the request under way, if any; the loader is free again.
    void close();

  private:
    void readLocal(const std::string& path, Reply onReply);

    std::string id_;
    std::optional<std::string> url_;
    rt::HttpTransport* transport_ = nullptr;  // the one that took the request
    rt::HttpTransport::Handle handle_ = 0;
    rt::WallTimers::Id localTimer_ = 0;
};

}  // namespace velto
