#pragma once

#include "MainMobile.h"

namespace velto {

// The top class of the Android build: its store and platform names, the BACK and MENU keys,
// the exit question and the salted device id.
class MainAndroid : public MainMobile {
  public:
    MainAndroid(MainSettings settings, rt::SimulatedDevice& device);

    void onAddedToStage() override;
    void exitApplication(bool confirm = true) override;
    void forceReloadGame() override;
    void getDeviceId(DeviceIdCallback callback = {}) override;
    void getDeviceProperties(DevicePropertiesCallback callback) override;

  private:
    void onKeyDown(std::uint32_t keyCode);
    bool redispatching_ = false;
};

}  // namespace velto
