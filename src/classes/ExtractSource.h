#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// One playable audio source of a question or of a playlist preview.
struct ExtractSource {
    std::string previewData;  // the audio address; Base64 text when `encrypted` is 1
    rt::Value extractId;      // key of the spectrum and of the error report; undefined when none
    std::int32_t encrypted = 0;
    std::string storePageUrl;  // Base64 text when the enclosing question's `encrypted` is 1
    rt::Value providerId;

    static ExtractSource fromValue(const rt::Value& record);
    rt::Value toValue() const;

    bool hasExtractId() const { return !extractId.isNullish(); }
    // The audio address, decoded when this source says so.
    std::string audioUrl() const;
    // The store address, decoded when the question is encrypted.
    std::string storeUrl(bool questionEncrypted) const;
    // The store badge's frame label: "ITUNES", "SPOTIFY", "DEEZER", or "" for no badge.
    std::string storeLabel() const;

    // Standard padded Base64 read as UTF-8 text; empty text stays empty, bad text gives "".
    static std::string decodeBase64(const std::string& text);
};

}  // namespace velto
