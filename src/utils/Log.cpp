/*
 * Turns log calls into records, keeps them as AMF3 bytes in a shared LogBuffer and reads them back
 * as text. Messages given to add and those from the runtime sink meet in keep, which filters by
 * level, appends the record and then notifies listeners. readRecords reverses the encoding for
 * bufferToString. The buffer pointer is guarded by a mutex and the level is atomic, because sink
 * messages can arrive on other threads.
 */
#include "utils/Log.h"

#include "platform/core/Markup.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/amf/Amf3Reader.h"
#include "platform/amf/Amf3Writer.h"
#include "platform/core/Clock.h"
#include "platform/core/Diagnostics.h"
#include "platform/input/Clipboard.h"

namespace velto {

namespace {

struct State {
    // Guards the buffer pointer, which runtime messages from other threads may create.
    std::mutex bufferMutex;
    std::shared_ptr<LogBuffer> buffer;
    // Atomic because keep reads it on whichever thread logs.
    std::atomic<int> logLevel{Log::LEVEL_INFO};
    rt::Signal<const Log&> added;
};

State& state() {
    static State s;
    return s;
}

// Returns its own shared_ptr, so the buffer outlives a reset that happens while the caller still
// appends.
std::shared_ptr<LogBuffer> ensureBuffer() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.bufferMutex);
    if (!s.buffer) {
        s.buffer = std::make_shared<LogBuffer>();
    }
    return s.buffer;
}

// Expects 0 to 99: 7 gives "07" and 42 gives "42".
std::string twoDigits(int n) {
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

const char* levelName(int level) {
    switch (level) {
        case Log::LEVEL_INFO:
            return "INFO";
        case Log::LEVEL_WARNING:
            return "WARNING";
        case Log::LEVEL_ERROR:
            return "ERROR";
        default:
            return nullptr;
    }
}

}  // namespace

// Time 0 stands for the current time; readRecords passes the stored time so that a decoded record
// keeps its own.
Log::Log(std::string message, int level, double time)
    : message_(std::move(message)),
      time_(time == 0 ? rt::Clock::current().now() : time),
      level_(level) {}

rt::Value Log::valueOf() const {
    return rt::Value::object({{"message", message_}, {"time", time_}, {"level", level_}});
}

std::string Log::timeText(double ms) {
    // Beyond the runtime's date range (and for NaN) the clock reads as the epoch.
    double t = std::isfinite(ms) && std::fabs(ms) <= 8.64e15 ? ms : 0;
    // floor, not truncation, keeps the milliseconds positive before the epoch: -1 ms becomes
    // second -1 and 999 ms, while 1234 ms becomes second 1 and 234 ms.
    double seconds = std::floor(t / 1000);
    int milli = std::clamp(static_cast<int>(t - seconds * 1000), 0, 999);
    std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&when, &local);
    std::string msText = std::to_string(milli);
    // Pads to three digits, 7 to "007". The clamp above limits the text to three characters, so
    // the subtraction cannot wrap around.
    msText.insert(0, 3 - msText.size(), '0');
    return twoDigits(local.tm_hour) + ":" + twoDigits(local.tm_min) + ":" +
           twoDigits(local.tm_sec) + "-" + msText;
}

std::string Log::toString() const {
    const char* name = levelName(level_);
    if (!name) {
        return {};
    }
    return "[" + timeText(time_) + "] " + name + " : " + message_;
}

std::string Log::toHtmlString(const std::string& colour) const {
    const char* name = levelName(level_);
    if (!name) {
        return {};
    }
    // The conditional yields a temporary string, which this const reference keeps alive to the end
    // of the method.
    const std::string& c =
        level_ == LEVEL_WARNING ? "#FF9933" : (level_ == LEVEL_ERROR ? "#FF0000" : colour);
    // The message may carry outside text (names, chat, server replies), so it is escaped
    // before it reaches an HTML field.
    Log safe(rt::escapeMarkup(message_), level_, time_);
    return "<font color='" + rt::escapeMarkup(c) + "'>" + safe.toString() + "</font>";
}

void Log::add(std::string_view message, int level) {
    Log record(std::string(message), level);
    keep(record, true);
}

void Log::keep(const Log& record, bool notify) {
    // Made before the level check, so even a record that is then dropped leaves a buffer behind.
    std::shared_ptr<LogBuffer> buffer = ensureBuffer();
    State& s = state();
    // At level 1, information (0) is dropped while warnings (1) and errors (2) are kept.
    if (record.level_ < s.logLevel) {
        return;
    }
    // Appended before the dispatch, so a listener that reads the buffer finds this record in it.
    buffer->append(rt::amf::Amf3Writer::encode(record.valueOf()));
    if (!notify) {
        return;
    }
    s.added.dispatch(record);
}

std::vector<Log> Log::readRecords(const std::vector<std::uint8_t>& bytes) {
    std::vector<Log> out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Each record was written on fresh reference tables, so each is read on fresh ones.
        rt::amf::Amf3Reader reader(bytes.data() + at, bytes.size() - at);
        auto value = reader.read();
        // A record without a readable value gives no position for the next one, and one that
        // consumed no bytes would repeat the loop forever.
        if (!value || reader.position() == 0) {
            break;
        }
        // The position counts from this record's start, so adding it moves to the next record.
        at += reader.position();
        const rt::Value& v = *value;
        out.emplace_back(v["message"].toString(), v["level"].toInt(), v["time"].toNumber());
    }
    return out;
}

std::string Log::bufferToString(const LogBuffer& buffer) {
    std::string out;
    for (const Log& record : readRecords(buffer.bytes())) {
        // A record of unknown level has empty text and leaves a blank line.
        out += record.toString();
        out += '\n';
    }
    return out;
}

std::string Log::bufferToString() {
    std::shared_ptr<LogBuffer> b = buffer();
    return b ? bufferToString(*b) : std::string();
}

std::shared_ptr<LogBuffer> Log::buffer() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.bufferMutex);
    return s.buffer;
}

void Log::copyBufferToClipboard() {
    rt::Clipboard::setText(bufferToString());
}

int Log::logLevel() {
    return state().logLevel;
}
void Log::setLogLevel(int level) {
    state().logLevel = level;
}
rt::Signal<const Log&>& Log::added() {
    return state().added;
}

void Log::installRuntimeSink() {
    // Taken at installation, so call this on the thread where the listeners of added() should run.
    std::thread::id owner = std::this_thread::get_id();
    rt::Diagnostics::setSink([owner](rt::Diagnostics::Level level, const std::string& message) {
        // The runtime's level number is used unchanged as the log level.
        keep(Log(message, static_cast<int>(level)), std::this_thread::get_id() == owner);
    });
}

void Log::reset() {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.bufferMutex);
        // Holders of the old buffer keep it; the next record starts a new one. The runtime sink
        // stays installed.
        s.buffer.reset();
    }
    s.logLevel = LEVEL_INFO;
    s.added.removeAll();
}

}  // namespace velto
