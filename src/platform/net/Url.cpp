/*
 * Encodes and decodes form text by hand and leaves the parsing of whole URLs to libcurl. A query
 * is split into pairs before either side is decoded, so an escaped "&" or "=" stays inside its
 * name or value. The origin lookup is the one place that judges a URL; the http check only asks
 * whether it gave a result. Nothing is kept between calls.
 */
#include "platform/net/Url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace rt {

namespace {

// Owns one string that libcurl allocates through the out pointer, so that every return path frees
// it. A part never filled in stays null, which curl_free accepts.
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
    // Unsigned, because a negative char would be invalid for isalnum and would index outside the
    // hex table. Byte 0xE9 becomes "%E9": 14 from the high half, 9 from the low.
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

std::optional<std::string> Url::decodeComponent(std::string_view text) {
    auto hexDigit = [](char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must exist: "%4" has size 2, so 0 + 2 reaches the end and fails, while
            // "%41" passes and gives "A".
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> Url::variable(std::string_view query, std::string_view key) {
    std::optional<std::string> found;
    std::size_t start = 0;
    // Equality is allowed because a trailing "&" leaves start at the very end, where substr still
    // gives an empty piece, which is skipped.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        std::string_view pair = query.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!pair.empty()) {
            // Without "=", eq is npos: the whole pair becomes the name and the value is empty.
            std::size_t eq = pair.find('=');
            auto name = decodeComponent(pair.substr(0, eq));
            auto value = decodeComponent(eq == std::string_view::npos ? std::string_view()
                                                                      : pair.substr(eq + 1));
            if (!name || !value) {
                return std::nullopt;
            }
            // The loop goes on after a match, since a malformed pair further along must still make
            // the whole lookup fail.
            if (*name == key && !found) {
                found = std::move(value);
            }
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return found;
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
    // A base ending in "?" or "&" already has its separator, and 0 stands for adding none.
    // "p?a=1#top" with "b=2" becomes "p?a=1&b=2#top".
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
    // The default-port flag supplies 443 for an https URL that names no port, so it compares equal
    // to one that spells it out; without the flag, libcurl would report an error instead.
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
