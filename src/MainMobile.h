#pragma once

#include <memory>
#include <vector>

#include "Main.h"

namespace rt {
class SimulatedDevice;
class MessageChannel;
class WorkerThread;
}  // namespace rt

namespace velto {

// The shell of every mobile build: foreground and background, launches with arguments, the
// no-connection dialog with its network poll, the report gestures and the device services.
class MainMobile : public Main {
  public:
    static constexpr double NETWORK_CHECK_MS = 2000;
    static constexpr double SWIPE_SERIES_MS = 500;
    static constexpr double LONG_PRESS_MS = 5000;

    MainMobile(MainSettings settings, rt::SimulatedDevice& device);
    ~MainMobile() override;

    void onAddedToStage() override;
    void openURL(const std::string& url, const rt::Value& params = {},
                 bool external = false) override;
    void setGlobalValue(const std::string& key, const rt::Value& value) override;
    void swipeHandler(double offsetX, double offsetY) override;
    bool isMobile() const override { return true; }

    rt::SimulatedDevice& device() { return device_; }
    // The swipe series (vertical offsets) under way; for logs and tests.
    const std::vector<double>& swipeSeries() const { return swipes_; }
    // The channels to and from the watchdog; null before it starts.
    const std::shared_ptr<rt::MessageChannel>& workerInbox() const { return mtb_; }
    const std::shared_ptr<rt::MessageChannel>& workerOutbox() const { return btm_; }
    // Tests: no watchdog thread is started (the channels still are made).
    static void setWorkerThreadEnabled(bool enabled);

  protected:
    void onConfigFilesLoadingComplete() override;
    void onConfigFilesLoadingError(const std::string& message) override;
    // The login providers and the device back ends, in their order.
    virtual void installServices();

  private:
    void onActivate();
    void onDeactivate();
    void onInvoke(const std::vector<std::string>& arguments, const std::string& reason);
    void checkNetwork();
    void startWorker();
    void answerWorker();

    rt::SimulatedDevice& device_;
    std::vector<double> swipes_;
    double lastSwipe_ = 0;
    std::uint32_t networkCheck_ = 0;
    std::uint32_t longPress_ = 0;
    bool servicesInstalled_ = false;
    std::shared_ptr<rt::MessageChannel> btm_;
    std::shared_ptr<rt::MessageChannel> mtb_;
    std::unique_ptr<rt::WorkerThread> workerThread_;
};

}  // namespace velto
