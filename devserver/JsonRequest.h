#pragma once

#include <optional>
#include <string>

#include <httplib.h>

namespace devserver {

class DevState;

// One call of the HTTP/JSON service as its handler sees it.
struct JsonRequest {
    const httplib::Request& http;
    DevState& state;
    // "http://127.0.0.1:PORT/", the address the client reached us at.
    std::string baseUrl;
    // The user of the session key, when the key is known.
    std::optional<double> userId;

    bool has(const std::string& name) const { return http.has_param(name.c_str()); }
    // A query or form parameter; "" when absent.
    std::string param(const std::string& name) const { return http.get_param_value(name.c_str()); }
};

}  // namespace devserver
