#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "utils/LogBuffer.h"

namespace velto {

// The application's logger. Its instances are the records; its static side keeps every record
// of the run in one buffer that the error report uploads and the watchdog thread reads.
class Log {
  public:
    static constexpr int LEVEL_INFO = 0;
    static constexpr int LEVEL_WARNING = 1;
    static constexpr int LEVEL_ERROR = 2;

    // Log::info("[Class::method]", value, value...): the values' texts joined by ", ".
    template <class... A>
    static void info(const A&... parts) {
        add(join(parts...), LEVEL_INFO);
    }
    template <class... A>
    static void warning(const A&... parts) {
        add(join(parts...), LEVEL_WARNING);
    }
    template <class... A>
    static void error(const A&... parts) {
        add(join(parts...), LEVEL_ERROR);
    }
    // One record at the current time; also the logging function handed to the HTTP channel.
    static void add(std::string_view message, int level = LEVEL_INFO);

    // Every buffered record, oldest first, as its line followed by "\n".
    static std::string bufferToString();
    static std::string bufferToString(const LogBuffer& buffer);
    // The records held by buffer bytes; reading stops at the first damaged record.
    static std::vector<Log> readRecords(const std::vector<std::uint8_t>& bytes);
    // Null until the first record; shared, never copied, with whoever reads it.
    static std::shared_ptr<LogBuffer> buffer();
    // The buffer's text onto the system clipboard.
    static void copyBufferToClipboard();

    // The lowest level that reaches the buffer.
    static int logLevel();
    static void setLogLevel(int level);
    // Dispatched with each kept record.
    static rt::Signal<const Log&>& added();
    // Routes the runtime's diagnostics into the log. Messages from other threads reach the
    // buffer only: the signal belongs to the thread that installed the sink.
    static void installRuntimeSink();
    // Tests: back to a fresh run.
    static void reset();

    // A record.
    explicit Log(std::string message, int level = LEVEL_INFO, double time = 0);
    const std::string& message() const { return message_; }
    double time() const { return time_; }
    int level() const { return level_; }
    // {message, time, level}
    rt::Value valueOf() const;
    // "hh:mm:ss-mmm": a wall-clock time in ms as local time.
    static std::string timeText(double ms);
    // "[hh:mm:ss-mmm] LEVEL : message" in local time; "" for an unknown level.
    std::string toString() const;
    // The line in a font tag: warnings orange, errors red, others in the given colour.
    std::string toHtmlString(const std::string& colour = "#000000") const;

    template <class T>
    static std::string text(const T& part) {
        if constexpr (std::is_same_v<T, rt::Value>) {
            return part.toString();
        } else if constexpr (std::is_same_v<T, bool>) {
            return part ? "true" : "false";
        } else if constexpr (std::is_null_pointer_v<T>) {
            return "null";
        } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
            return part ? std::string(part) : std::string("null");
        } else if constexpr (std::is_same_v<T, char>) {
            return std::string(1, part);
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return std::string(std::string_view(part));
        } else if constexpr (std::is_arithmetic_v<T>) {
            return rt::Value::numberToString(static_cast<double>(part));
        } else if constexpr (std::is_enum_v<T>) {
            return rt::Value::numberToString(static_cast<double>(part));
        } else if constexpr (requires { part.toString(); }) {
            return part.toString();
        } else if constexpr (requires { part->toString(); }) {
            return part ? part->toString() : "null";
        } else if constexpr (requires {
                                 part.has_value();
                                 *part;
                             }) {
            return part.has_value() ? text(*part) : "null";
        } else {
            return rt::Value(part).toString();
        }
    }

  private:
    template <class... A>
    static std::string join(const A&... parts) {
        std::string out;
        if constexpr (sizeof...(A) == 0) {
            return out;
        }
        bool first = true;
        ((out += (first ? "" : ", "), out += text(parts), first = false), ...);
        return out;
    }
    static void keep(const Log& record, bool notify);

    std::string message_;
    double time_;
    int level_;
};

}  // namespace velto
