#pragma once

#include <functional>
#include <string>

namespace rt {

// How runtime pieces report trouble without knowing the application's logger: the application
// installs a sink at start-up; until then messages go to standard error.
class Diagnostics {
  public:
    enum Level { INFO = 0, WARNING = 1, ERROR = 2 };
    using Sink = std::function<void(Level, const std::string&)>;

    static void setSink(Sink sink);
    static void report(Level level, const std::string& message);
    static void info(const std::string& message) { report(INFO, message); }
    static void warning(const std::string& message) { report(WARNING, message); }
    static void error(const std::string& message) { report(ERROR, message); }
};

}  // namespace rt
