/*
 * Limits, builds and uploads error reports. Once permitted, a report gathers the device and game
 * summary, joins the description to the log buffer, stars out secrets, zips the text and posts it.
 * Each outcome reaches one completion step, which answers the caller and sends the held screenshot
 * after an accepted report. A manual report takes its screenshot before the dialog opens, then
 * joins the same path through the application. The pending callback, screenshot and cool-down flag
 * belong to the object, not to one report.
 */
#include "ErrorReport.h"

#include <algorithm>
#include <stdexcept>

#include "PreviewManager.h"
#include "classes/LiveGame.h"
#include "classes/popup/PopupManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/codec/ZipWriter.h"
#include "platform/device/DeviceFacts.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Stage.h"
#include "platform/net/Url.h"
#include "platform/render/DrawToBitmap.h"
#include "remoting/CallManager.h"
#include "utils/AppInfo.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Updater.h"
#include "view/popup/PopupMessage.h"

namespace velto {

// summary() puts an underscore between fields, so one left inside a text would shift the fields
// after it: "a_b" is stored as "a-b". An index of 17 or more is ignored.
void ErrorReportInfo::set(std::size_t index, const rt::Value& value) {
    if (index >= FIELD_COUNT) {
        return;
    }
    std::string text = value.isNullish() ? "null" : value.toString();
    std::replace(text.begin(), text.end(), '_', '-');
    fields[index] = std::move(text);
}

// Empty fields keep their place, so the number of separators is fixed: "a", "" and "b" joined by
// "_" give "a__b".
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
        // The search resumes behind the three stars, so replaced text is not read again: with the
        // secret "abcd1234", "k=abcd1234;" becomes "k=***;".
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

namespace {
// Built at first use and shared by every ErrorReport, so the dialog can be set before one exists.
ErrorReport::Dialog& dialog() {
    static ErrorReport::Dialog d;
    return d;
}
}  // namespace

ErrorReport::ErrorReport(ReportHost& app) : app_(app) {}

// The cool-down event captures this object and must not fire after it is gone.
ErrorReport::~ErrorReport() {
    Updater::timer().clearEvents(this);
}

void ErrorReport::setDialog(Dialog d) {
    dialog() = std::move(d);
}

// The cool-down refuses every type, even before the configuration is ready. Without a
// configuration the switch and the limit cannot be read, so the report may go. Afterwards the
// limit holds for manual reports alone: with a limit of 3, the fourth is refused while other types
// still pass.
bool ErrorReport::allowed(const std::string& type) const {
    if (cooldown_) {
        return false;
    }
    if (!Config::isReady()) {
        return true;
    }
    if (!Config::getBoolean("SEND_FLASH_LOGS")) {
        return false;
    }
    if (type == "manual" && manualReports_ >= Config::getInt("SEND_FLASH_LOGS_LIMIT")) {
        return false;
    }
    return true;
}

void ErrorReport::takeScreenshot() {
    // Dropped first, so that no picture of an earlier report remains when screenshots are off or
    // the capture fails.
    screenshot_.reset();
    if (Config::getBoolean("SEND_APP_SCREENSHOT")) {
        try {
            int w = std::max(1, static_cast<int>(AppInfo::appWidth()));
            int h = std::max(1, static_cast<int>(AppInfo::appHeight()));
            auto shot = rt::BitmapData::create(w, h, false, 0xFF00FFFF);
            if (!shot || !app_.stagePtr()) {
                throw std::runtime_error("no bitmap");
            }
            rt::drawToBitmap(*shot, *app_.stagePtr());
            screenshot_ = shot;
        } catch (const std::exception& e) {
            Log::error("[Main::takeAppScreenShot]", e.what());
        }
    }
    Log::info("[Main::takeAppScreenShot] capture ok");
}

// A field's index is its place in the upload's name, so moving one changes how the name reads.
// Outside a game the state is empty and the round and quest order are 0, which keeps the later
// places fixed.
ErrorReportInfo ErrorReport::info(const std::string& type, bool withPicture) const {
    ErrorReportInfo info;
    auto* game = LiveGame::instance();
    bool inGame = game != nullptr;
    info.set(0, type);
    info.set(1, app_.nbErrors());
    info.set(2, AppInfo::VERSION);
    info.set(3, Device::getPlayerVersion());
    info.set(4, rt::DeviceFacts::current().operatingSystem());
    info.set(5, ErrorReportInfo::yesNo(Device::isMobile()));
    info.set(6, app_.appProvider());
    info.set(7, Device::version);
    info.set(8, Device::screenWidth);
    info.set(9, Device::screenHeight);
    info.set(10, Device::screenDPI);
    info.set(11, ErrorReportInfo::yesNo(Device::isMobileDataActive));
    info.set(12, ErrorReportInfo::yesNo(Device::isWifiActive));
    info.set(13,
             inGame ? rt::Value(std::string(LiveGame::stateName(game->state()))) : rt::Value(""));
    info.set(14, inGame ? game->round() : 0);
    info.set(15, inGame ? game->questOrder() : 0);
    info.set(16, ErrorReportInfo::yesNo(withPicture));
    return info;
}

void ErrorReport::send(const std::string& errorType, Callback callback, bool withPicture,
                       const std::string& description) {
    std::string type = errorType.empty() ? "unknown" : errorType;
    // A refused report still answers, with an undefined value, and leaves the count, the held
    // screenshot and any pending callback untouched.
    if (!allowed(type)) {
        if (callback) {
            callback(rt::Value());
        }
        return;
    }
    Log::info("[Main::sendFlashLogs]", type);
    TrackerAPI::trackPageview("err", type);
    // A manual report counts when it is sent, whether or not the upload succeeds. sendManual() has
    // already taken its screenshot, so none is drawn here.
    if (type == "manual") {
        ++manualReports_;
    } else if (withPicture) {
        takeScreenshot();
    }
    pending_ = std::move(callback);
    Device::checkNetwork();
    ErrorReportInfo summary = info(type, withPicture);

    // Description and log are joined before the redaction, so a secret typed into the description
    // is replaced too.
    std::string body = redact(text(description, Log::bufferToString()), secrets());
    Log::info("[Main::sendFlashLogs] length", body.size());
    auto zip = archive(summary, body);
    Log::info("[Main::sendFlashLogs] file", summary.entryName());

    cooldown_ = true;
    Updater::timer().addEventFromNow(
        Config::getNum("SEND_FLASH_LOGS_COOLDOWN"), [this] { cooldown_ = false; }, this);
    if (!zip) {
        complete(CallError{std::string("archive failed"), 0}.toValue());
        return;
    }
    double uid = LocalStorage::currentUserId();
    std::string address = path(summary, rt::Value::numberToString(uid));
    // The reports may be gone when the upload ends.
    std::weak_ptr<int> life = life_;
    auto done = [this, life](const rt::Value& value) {
        if (!life.expired()) {
            complete(value);
        }
    };
    CallManager::postData(
        address, rt::Value::bytes(*zip), std::string("application/octet-stream"),
        [done](const rt::Value& reply) { done(reply); },
        [done](const CallError& error) { done(error.toValue()); });
}

std::vector<std::string> ErrorReport::secrets() {
    std::vector<std::string> out;
    // The device id is read from the store and from Device. Finding it twice does no harm: the
    // second pass has nothing left to replace.
    for (const char* key : {LocalStorage::SECRET_KEY, "deviceID"}) {
        rt::Value v = LocalStorage::getGlobalOption(key);
        if (!v.isNullish()) {
            out.push_back(v.toString());
        }
    }
    if (!Device::deviceID.empty()) {
        out.push_back(Device::deviceID);
    }
    return out;
}

void ErrorReport::complete(const rt::Value& value) {
    Log::info("[Main::onSendFlashLogsComplete]", value, value.toJson());
    // Taken out of the member before the call, so it runs once. A moved-from function has no
    // defined content, hence the explicit null.
    Callback cb = std::move(pending_);
    pending_ = nullptr;
    if (cb) {
        cb(value);
    }
    // A failed upload answers {msg, code}; the server's reply carries the report's id.
    bool ok = value.isObject() && value.has("id") && !value.has("code");
    // An id of 12 names the picture "flashError12". The picture is given up here and so sent once;
    // after a failed upload it stays held.
    if (ok && screenshot_) {
        auto shot = std::move(screenshot_);
        screenshot_.reset();
        PreviewManager::sendPreview(shot, "error", "flashError" + value["id"].toString(), 80, 0.9);
    }
}

void ErrorReport::sendManual() {
    // Also off before the configuration has loaded.
    if (!Config::getBoolean("SEND_FLASH_LOGS")) {
        return;
    }
    if (!allowed("manual")) {
        PopupManager::add(PopupMessage::create(Texts::get("POPUP_WAIT_REPORT_ERROR_MESSAGE")),
                          "popup_report_ko");
        return;
    }
    takeScreenshot();
    std::weak_ptr<int> life = life_;
    auto answer = [this, life](bool send, const std::string& description, bool withPicture) {
        if (life.expired()) {
            return;
        }
        // Without this release, complete() would upload the held picture after a report whose
        // sender declined it.
        if (!(send && withPicture)) {
            releaseScreenshot();
        }
        if (send) {
            // Through the application, whose shell may add to the report.
            app_.sendFlashLogs("manual", {}, withPicture, description);
        }
    };
    if (dialog()) {
        dialog()(answer);
    } else {
        answer(true, "", false);
    }
}

}  // namespace velto
