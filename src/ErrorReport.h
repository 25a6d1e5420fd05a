#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace velto {

// The one-line summary of a report: 17 field texts, "_" inside a field written as "-".
struct ErrorReportInfo {
    static constexpr std::size_t FIELD_COUNT = 17;
    std::array<std::string, FIELD_COUNT> fields;

    // Sets field `index`: the value's text ("null" when absent), "_" replaced by "-".
    void set(std::size_t index, const rt::Value& value);
    static std::string yesNo(bool on) { return on ? "Y" : "N"; }

    // The fields joined by "_" (the query key "ext").
    std::string summary() const;
    // The fields joined by "," and ".txt" (the archive's entry).
    std::string entryName() const;
};

// The upload of a report: its address and its archive.
class ErrorReport {
  public:
    // "sendFlashLogs?ext=" + summary + ".zip&userId=" + id, the values percent-encoded.
    static std::string path(const ErrorReportInfo& info, const std::string& userId);
    // The report text: the description line when there is one, then the log text.
    static std::string text(const std::string& description, const std::string& logText);
    // Every occurrence of each non-empty secret becomes "***", so that no session key or
    // device id leaves the device inside a report.
    static std::string redact(std::string text, const std::vector<std::string>& secrets);
    // The ZIP archive of one deflated entry holding `text`; nullopt when it cannot be made.
    static std::optional<rt::ByteArray> archive(const ErrorReportInfo& info,
                                                const std::string& text);
};

}  // namespace velto
