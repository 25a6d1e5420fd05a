#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ReportHost.h"
#include "platform/core/Value.h"

namespace rt {
class BitmapData;
}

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

// The error reports of the application: the permission (cool-down, reports off, manual
// limit), the summary of the device and the game, the archive of the log buffer, its upload,
// and the screenshot sent after an accepted report.
class ErrorReport {
  public:
    // The outcome of a report: its reply, the failed upload's {msg, code}, or undefined when
    // the report was refused.
    using Callback = ReportHost::Callback;
    // The report dialog: it answers (send, description, with picture).
    using DialogAnswer =
        std::function<void(bool send, const std::string& description, bool withPicture)>;
    using Dialog = std::function<void(DialogAnswer answer)>;

    // Reads the application's provider, error count and stage for each report.
    explicit ErrorReport(ReportHost& app);
    ~ErrorReport();
    ErrorReport(const ErrorReport&) = delete;
    ErrorReport& operator=(const ErrorReport&) = delete;

    // Uploads a report of `type` ("unknown" when empty); `callback` gets its outcome.
    void send(const std::string& type, Callback callback = {}, bool withPicture = false,
              const std::string& description = "");
    // The player's report: the dialog when allowed, else the wait notice. Without a dialog
    // the report goes at once, without description or picture.
    void sendManual();
    // Whether a report of that type may go now.
    bool allowed(const std::string& type) const;
    int manualCount() const { return manualReports_; }
    bool cooldown() const { return cooldown_; }
    const std::shared_ptr<rt::BitmapData>& heldScreenshot() const { return screenshot_; }
    void releaseScreenshot() { screenshot_.reset(); }
    // Draws the application into the held screenshot when screenshots are on.
    void takeScreenshot();

    static void setDialog(Dialog dialog);
    // Texts no report may carry: the session key and the device id.
    static std::vector<std::string> secrets();

    // "sendFlashLogs?ext=" + summary + ".zip&userId=" + id, the values percent-encoded.
    static std::string path(const ErrorReportInfo& info, const std::string& userId);
    // The report text: the description line when there is one, then the log text.
    static std::string text(const std::string& description, const std::string& logText);
    // The log text a report carries at most: with what it adds, any report fits in the body
    // a server takes (32 MB for the development server), however little the text compresses.
    static constexpr std::size_t MAX_LOG_BYTES = std::size_t{8} << 20;
    // The last whole lines of a log text that fit in `maxBytes`, after a line that says how
    // much was left out.
    static std::string tail(std::string logText, std::size_t maxBytes = MAX_LOG_BYTES);
    // Every occurrence of each non-empty secret becomes "***", so that no session key or
    // device id leaves the device inside a report.
    static std::string redact(std::string text, const std::vector<std::string>& secrets);
    // The ZIP archive of one deflated entry holding `text`; nullopt when it cannot be made.
    static std::optional<rt::ByteArray> archive(const ErrorReportInfo& info,
                                                const std::string& text);

  private:
    ErrorReportInfo info(const std::string& type, bool withPicture) const;
    void complete(const rt::Value& value);

    ReportHost& app_;
    int manualReports_ = 0;
    bool cooldown_ = false;
    std::shared_ptr<rt::BitmapData> screenshot_;
    Callback pending_;
    // Expires with the reports, for uploads that end after the application is gone.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace velto
