#include "ErrorReport.h"

#include <algorithm>

#include "platform/codec/ZipWriter.h"
#include "platform/net/Url.h"

namespace velto {

void ErrorReportInfo::set(std::size_t index, const rt::Value& value) {
    if (index >= FIELD_COUNT) {
        return;
    }
    std::string text = value.isNullish() ? "null" : value.toString();
    std::replace(text.begin(), text.end(), '_', '-');
    fields[index] = std::move(text);
}

static std::string joinFields(const std::array<std::string, ErrorReportInfo::FIELD_COUNT>& f,
                              const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (i) {
            out += sep;
        }
        out += f[i];
    }
    return out;
}

std::string ErrorReportInfo::summary() const {
    return joinFields(fields, "_");
}

std::string ErrorReportInfo::entryName() const {
    return joinFields(fields, ",") + ".txt";
}

std::string ErrorReport::path(const ErrorReportInfo& info, const std::string& userId) {
    // Field texts come from the device and the game: encoded so they cannot add query keys.
    return "sendFlashLogs?ext=" + rt::Url::encodeComponent(info.summary() + ".zip") +
           "&userId=" + rt::Url::encodeComponent(userId.empty() ? "0" : userId);
}

std::string ErrorReport::text(const std::string& description, const std::string& logText) {
    std::string out;
    if (!description.empty()) {
        out += "DESCRIPTION : {{{ " + description + " }}}\n";
    }
    return out + logText;
}

std::string ErrorReport::redact(std::string text, const std::vector<std::string>& secrets) {
    for (const auto& s : secrets) {
        if (s.size() < 4) {
            continue;  // too short to be a secret, and would mangle ordinary text
        }
        for (std::size_t pos = text.find(s); pos != std::string::npos;
             pos = text.find(s, pos + 3)) {
            text.replace(pos, s.size(), "***");
        }
    }
    return text;
}

std::optional<rt::ByteArray> ErrorReport::archive(const ErrorReportInfo& info,
                                                  const std::string& text) {
    auto zip = rt::ZipWriter::single(info.entryName(), rt::ByteArray(text.begin(), text.end()));
    if (!zip.ok()) {
        return std::nullopt;
    }
    return zip.value();
}

}  // namespace velto
