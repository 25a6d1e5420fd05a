#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ErrorReport.h"
#include "platform/core/Value.h"
#include "platform/net/HttpTransport.h"
#include "platform/worker/MessageChannel.h"
#include "platform/worker/WorkerTimers.h"
#include "utils/LogBuffer.h"

namespace velto {

// What the application thread hands the watchdog when it makes it. Texts, not values: the
// watchdog parses them on its own thread, so no value is shared between the threads.
struct VeltoWorkerSetup {
    std::shared_ptr<rt::MessageChannel> btm;  // watchdog to application
    std::shared_ptr<rt::MessageChannel> mtb;  // application to watchdog
    std::shared_ptr<LogBuffer> logs;
    std::string config;  // JSON of the configuration table
    std::string global;  // JSON of the start values
    // Texts that must never leave in a report (session key, device id).
    std::vector<std::string> secrets;
    // Used from the watchdog's thread only.
    rt::HttpTransport* transport = nullptr;
    // The watchdog's clock (ms) for its timers.
    std::function<double()> now;
    // Wall-clock ms for the times written in lines; the system clock when empty.
    std::function<double()> wallNow;
    // The debug trace; standard error when empty.
    std::function<void(const std::string&)> trace;
};

// The watchdog: asks the application thread whether it is alive and, when it stays silent,
// uploads an "ANR" report by itself. Everything here runs on the watchdog's thread.
class VeltoWorker {
  public:
    static constexpr double CHECK_INTERVAL_MS = 30000;
    static constexpr double ANSWER_TIMEOUT_MS = 25000;

    explicit VeltoWorker(VeltoWorkerSetup setup);

    void start();
    // The HTTP client, when it can only be made on the watchdog's thread.
    void setTransport(rt::HttpTransport* transport) { setup_.transport = transport; }
    // Reads the waiting messages and runs the due timers; the ms until the next timer, or -1.
    double step();

    const rt::Value& globalValues() const { return globals_; }
    const rt::Value& config() const { return config_; }
    bool active() const { return active_; }
    bool reportAllowed() const { return reportAllowed_; }
    bool waitingForAnswer() const { return answerTimer_ != 0; }
    // The summary of the report the values would give now.
    std::string reportSummary() const;

  private:
    ErrorReportInfo buildInfo() const;
    void onMainToBack();
    void startChecking();
    void clearTimers();
    void checkMainStatus();
    void checkMainTimeout();
    void sendFlashLogs();
    void trace(const std::string& line) const;
    std::string timeText() const;

    VeltoWorkerSetup setup_;
    rt::WorkerTimers timers_;
    rt::Value config_ = rt::Value::object();
    rt::Value globals_ = rt::Value::object();
    rt::WorkerTimers::Id checkInterval_ = 0;
    rt::WorkerTimers::Id answerTimer_ = 0;
    bool reportAllowed_ = true;
    bool active_ = true;
};

}  // namespace velto
