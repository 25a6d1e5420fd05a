/*
 * Turns loose audio source records into typed fields and back, and resolves the addresses and
 * badge they carry. Two separate flags govern decoding: the source's own `encrypted` covers the
 * audio address, while the enclosing question's flag, passed in by the caller, covers the store
 * address. Both paths end in the same Base64 decoder.
 */
#include "classes/ExtractSource.h"

#include "classes/Payload.h"

namespace velto {

ExtractSource ExtractSource::fromValue(const rt::Value& record) {
    ExtractSource s;
    s.previewData = Payload::text(record["previewData"]);
    s.extractId = record["extractId"];
    s.encrypted = Payload::integer(record["encrypted"]);
    s.storePageUrl = Payload::text(record["storePageUrl"]);
    s.providerId = record["providerId"];
    return s;
}

rt::Value ExtractSource::toValue() const {
    rt::Value v = rt::Value::object({{"previewData", previewData}, {"encrypted", encrypted}});
    // The two ids are kept as raw values, so an undefined one is left out here while a null one is
    // still written.
    if (!extractId.isUndefined()) {
        v.set("extractId", extractId);
    }
    if (!storePageUrl.empty()) {
        v.set("storePageUrl", storePageUrl);
    }
    if (!providerId.isUndefined()) {
        v.set("providerId", providerId);
    }
    return v;
}

std::string ExtractSource::audioUrl() const {
    // Just the value 1 selects decoding; with another value the text is returned as it stands.
    return encrypted == 1 ? decodeBase64(previewData) : previewData;
}

std::string ExtractSource::storeUrl(bool questionEncrypted) const {
    return questionEncrypted ? decodeBase64(storePageUrl) : storePageUrl;
}

std::string ExtractSource::storeLabel() const {
    if (providerId.isNullish()) {
        return {};
    }
    std::string id = providerId.toString();
    if (id == "1") {
        return "ITUNES";
    }
    if (id == "3") {
        return "SPOTIFY";
    }
    if (id == "4") {
        return "DEEZER";
    }
    return {};
}

std::string ExtractSource::decodeBase64(const std::string& text) {
    auto sextet = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') {
            return c - 'A';
        }
        if (c >= 'a' && c <= 'z') {
            return c - 'a' + 26;
        }
        if (c >= '0' && c <= '9') {
            return c - '0' + 52;
        }
        if (c == '+') {
            return 62;
        }
        if (c == '/') {
            return 63;
        }
        return -1;
    };
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        // Padding ends the text, and the two or four bits still held are dropped.
        if (c == '=') {
            break;
        }
        if (c == '\r' || c == '\n' || c == ' ') {
            continue;
        }
        int v = sextet(c);
        if (v < 0) {
            return {};
        }
        // Six bits enter per character and a byte leaves once eight are held. For "TWFu", T=19 and
        // W=22 give 1238 with 12 bits; shifting right by 4 yields 77, 'M', and leaves 4 bits. Bits
        // already output may overflow the unsigned buffer harmlessly.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

}  // namespace velto
