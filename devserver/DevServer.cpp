/*
 * Ties the HTTP services and the components with their own ports into one lifetime. The
 * constructor installs the service areas, start() adds the routes once and binds the HTTP port
 * before any component starts, and stop() undoes this in reverse.
 */
#include "DevServer.h"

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
    port_ = http_.serve(port);
    if (port_ == 0) {
        return false;
    }
    // If one component fails, everything is stopped again. That calls stop() on components that
    // never started, so theirs must accept it.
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
    http_.halt();
}

std::string DevServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

std::string DevServer::baseUrlFor(const httplib::Request& request) const {
    std::string host = request.get_header_value("Host");
    std::string suffix = ":";
    suffix += std::to_string(port_);
    for (const char* name : {"127.0.0.1", "localhost"}) {
        // Only an exact match counts: with port 8080, "localhost:8080" is echoed, while
        // "localhost" alone gets the default address.
        if (host == name + suffix) {
            return "http://" + host + "/";
        }
    }
    return baseUrl();
}

}  // namespace devserver
