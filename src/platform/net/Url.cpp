#include "platform/net/Url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace rt {

namespace {

struct UrlPart {
    char* text = nullptr;
    ~UrlPart() { curl_free(text); }
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

std::string Url::encodeComponent(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string Url::formEncode(const UrlVariables& variables) {
    std::string out;
    for (const auto& [name, value] : variables) {
        if (!out.empty()) {
            out.push_back('&');
        }
        out += encodeComponent(name);
        out.push_back('=');
        out += encodeComponent(value);
    }
    return out;
}

std::string Url::appendQuery(const std::string& url, const std::string& query) {
    if (query.empty()) {
        return url;
    }
    std::string base = url;
    std::string fragment;
    if (auto hash = base.find('#'); hash != std::string::npos) {
        fragment = base.substr(hash);
        base.resize(hash);
    }
    char sep = base.find('?') == std::string::npos ? '?' : '&';
    if (!base.empty() && (base.back() == '?' || base.back() == '&')) {
        sep = 0;
    }
    if (sep) {
        base.push_back(sep);
    }
    return base + query + fragment;
}

bool Url::isHttp(const std::string& url) {
    return !origin(url).empty();
}

std::string Url::origin(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> h(curl_url(), &curl_url_cleanup);
    if (!h || curl_url_set(h.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return "";
    }
    UrlPart scheme, host, port;
    if (curl_url_get(h.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK ||
        curl_url_get(h.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK ||
        curl_url_get(h.get(), CURLUPART_PORT, &port.text, CURLU_DEFAULT_PORT) != CURLUE_OK) {
        return "";
    }
    std::string s = lower(scheme.text);
    if ((s != "http" && s != "https") || !*host.text) {
        return "";
    }
    return s + "://" + lower(host.text) + ":" + port.text;
}

}  // namespace rt
