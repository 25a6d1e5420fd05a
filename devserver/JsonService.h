#pragma once

#include <functional>
#include <string>
#include <vector>

#include <httplib.h>

#include "JsonReply.h"
#include "JsonRequest.h"

namespace devserver {

class DevState;

// The HTTP/JSON service: named calls under the base address, answered in JSON, GET or POST.
// Calls that need a session take its key from the authKey header (or, for a GET, the authKey
// query parameter) and are refused with 40002 when the key is unknown. Add calls before the
// server starts.
class JsonService {
  public:
    using Handler = std::function<JsonReply(const JsonRequest&)>;
    using BaseUrl = std::function<std::string(const httplib::Request&)>;

    explicit JsonService(DevState& state) : state_(state) {}

    // `name` is the path below the base address: "getConfig", "go/setLanguage".
    void add(std::string name, Handler handler, bool needsSession = false);
    void install(httplib::Server& server, BaseUrl baseUrl);

    static std::string sessionKey(const httplib::Request& request);

  private:
    struct Call {
        std::string name;
        Handler handler;
        bool needsSession;
    };
    void serve(const Call& call, const httplib::Request& request, httplib::Response& response,
               const BaseUrl& baseUrl);

    DevState& state_;
    std::vector<Call> calls_;
};

}  // namespace devserver
