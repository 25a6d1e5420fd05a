#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

using UrlVariables = std::vector<std::pair<std::string, std::string>>;

// The few URL operations the HTTP layer and its callers need.
class Url {
  public:
    // Percent-encodes everything but the unreserved characters (letters, digits, "-._~").
    static std::string encodeComponent(std::string_view text);
    // "a=1&b=x%20y": the form encoding of a query string or a POST body.
    static std::string formEncode(const UrlVariables& variables);
    // Form-encoded text read back ("+" a space); none when an escape is cut short or not
    // hexadecimal.
    static std::optional<std::string> decodeComponent(std::string_view text);
    // The first value of `key` in form-encoded variables ("a=1&code=X"); none when absent or
    // when any pair cannot be read.
    static std::optional<std::string> variable(std::string_view query, std::string_view key);
    // Appends a query (without "?") to a URL that may already carry one; keeps a fragment last.
    static std::string appendQuery(const std::string& url, const std::string& query);
    // True for a well-formed absolute http or https URL with a host.
    static bool isHttp(const std::string& url);
    // "scheme://host:port" in lower case with the scheme's default port filled in; "" when the
    // URL is not an absolute http or https URL.
    static std::string origin(const std::string& url);
};

}  // namespace rt
