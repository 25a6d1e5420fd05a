#include "DevServer.h"

#include <sys/socket.h>

#include "ServiceAreas.h"
#include "StaticFiles.h"

namespace devserver {

DevServer::DevServer(std::filesystem::path dataDir, const std::filesystem::path& databaseFile)
    : state_(std::move(dataDir), databaseFile), json_(state_), gateway_(state_) {
    http_.set_payload_max_length(MAX_BODY_BYTES);
    ServiceAreas::installAll(*this);
}

DevServer::~DevServer() {
    stop();
}

void DevServer::addComponent(std::unique_ptr<DevComponent> component) {
    component->install(*this);
    components_.push_back(std::move(component));
}

bool DevServer::start(int port) {
    if (!installed_) {
        installed_ = true;
        json_.install(http_, [this](const httplib::Request& r) { return baseUrlFor(r); });
        gateway_.install(http_);
        StaticFiles::install(http_, state_);
    }
    socket_t listening = INVALID_SOCKET;
    http_.set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    port_ = port == 0 ? http_.bind_to_any_port("127.0.0.1") : port;
    bool bound = port_ > 0 && (port == 0 || http_.bind_to_port("127.0.0.1", port));
    http_.set_socket_options(httplib::default_socket_options);
    if (!bound) {
        port_ = 0;
        return false;
    }
    // cpp-httplib listens with a backlog of 5, too few for a burst of concurrent clients (each
    // one over it waits a second for a SYN retry); listening again raises it.
    if (listening != INVALID_SOCKET) {
        ::listen(listening, 128);
    }
    finished_ = false;
    thread_ = std::thread([this] {
        http_.listen_after_bind();
        finished_ = true;
    });
    // stop() only takes effect once the accept loop runs.
    while (!http_.is_running() && !finished_) {
        std::this_thread::yield();
    }
    for (auto& c : components_) {
        if (!c->start(*this)) {
            stop();
            return false;
        }
    }
    return true;
}

void DevServer::stop() {
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
        (*it)->stop();
    }
    if (thread_.joinable()) {
        http_.stop();
        thread_.join();
    }
}

std::string DevServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

std::string DevServer::baseUrlFor(const httplib::Request& request) const {
    std::string host = request.get_header_value("Host");
    std::string suffix = ":";
    suffix += std::to_string(port_);
    for (const char* name : {"127.0.0.1", "localhost"}) {
        if (host == name + suffix) {
            return "http://" + host + "/";
        }
    }
    return baseUrl();
}

}  // namespace devserver
