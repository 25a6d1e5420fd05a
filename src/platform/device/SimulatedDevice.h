#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/device/DeviceFacts.h"

namespace rt {

// A phone simulated on the desktop: its facts (a mobile runtime, a screen, a language, a
// network that tests can switch), the application's life events (activate, deactivate, invoke)
// and the small native extensions a mobile shell uses (device id, keep-awake, external links).
class SimulatedDevice : public DeviceFacts {
  public:
    struct Invoke {
        std::vector<std::string> arguments;
        std::string reason;  // "standard", "openUrl", "notification"
    };

    // A phone keeps its secret, and so its device ids, for as long as it lives: the device
    // keeps it in a file of `stateFolder` (made when missing, the file readable by its owner
    // only), read at construction and written once, on the first run. Without a folder the
    // secret lasts for this process only.
    explicit SimulatedDevice(const std::string& stateFolder = "");

    // --- Facts ---
    std::string runtimeVersion() const override { return runtimeVersion_; }
    std::string operatingSystem() const override { return operatingSystem_; }
    std::string cpuArchitecture() const override { return "ARM"; }
    double screenResolutionX() const override { return screenX_; }
    double screenResolutionY() const override { return screenY_; }
    double screenDPI() const override { return dpi_; }
    std::optional<std::string> language() const override { return language_; }
    std::optional<std::string> locale() const override { return locale_; }
    std::optional<std::string> currency() const override { return currency_; }
    std::string capabilities() const override;
    std::optional<NetworkState> networkInformation() const override { return network_; }
    double memoryBytes() const override;

    void setScreen(double width, double height, double dpi);
    void setLanguage(std::optional<std::string> language, std::optional<std::string> locale);
    // The desktop's language as the phone's: the locale of LC_ALL, else LC_MESSAGES, else LANG,
    // as POSIX programs take it; unchanged when they name none (unset, "C" or "POSIX").
    void setLanguageFromEnvironment();
    // The runtime and system the device reports, such as "WIN 32,0,0,0" for a desktop computer.
    void setRuntime(std::string runtimeVersion, std::string operatingSystem) {
        runtimeVersion_ = std::move(runtimeVersion);
        operatingSystem_ = std::move(operatingSystem);
    }
    // None: the device offers no network-information extension.
    void setNetwork(std::optional<NetworkState> state) { network_ = state; }

    // --- Life of the application ---
    Signal<>& activated() { return activated_; }
    Signal<>& deactivated() { return deactivated_; }
    Signal<const Invoke&>& invoked() { return invoked_; }
    // The system brings the application to the foreground or sends it to the background;
    // repeated calls in the same direction do nothing.
    void activate();
    void deactivate();
    bool active() const { return active_; }
    void invoke(Invoke event) { invoked_.dispatch(event); }

    // --- Extensions ---
    // The device's id for a salt: the same salt gives the same id on this device, another
    // salt another id, and nothing of the device secret shows through.
    std::string deviceId(const std::string& salt) const;
    // Tests: a fixed secret instead of the one drawn or read at construction (not stored).
    void setSecret(std::uint64_t hi, std::uint64_t lo);
    void setKeepAwake(bool on) { keepAwake_ = on; }
    bool keepAwake() const { return keepAwake_; }
    // Opens an http or https address with the desktop's opener (no shell involved); false
    // for any other address or when the opener cannot start.
    static bool openExternal(const std::string& url);
    // Whether an address is one openExternal accepts.
    static bool isWebAddress(const std::string& url);
    // Asks the application to quit; whoever runs the frame loop listens.
    Signal<>& exitRequested() { return exitRequested_; }
    void requestExit() { exitRequested_.dispatch(); }

    // The file of the device's secret inside its state folder.
    static constexpr const char* SECRET_FILE = "secret";

  private:
    void loadOrCreateSecret(const std::string& stateFolder);
    void setSecretBytes(const unsigned char* bytes);

    std::string runtimeVersion_ = "AND 32,0,0,0";
    std::string operatingSystem_ = "Android Linux 5.10";
    double screenX_ = 800;
    double screenY_ = 480;
    double dpi_ = 240;
    std::optional<std::string> language_ = "en";
    std::optional<std::string> locale_ = "en-GB";
    std::optional<std::string> currency_ = "EUR";
    std::optional<NetworkState> network_ = NetworkState{true, true};
    std::uint64_t secretHi_ = 0, secretLo_ = 0;
    bool active_ = true;
    bool keepAwake_ = false;
    Signal<> activated_;
    Signal<> deactivated_;
    Signal<const Invoke&> invoked_;
    Signal<> exitRequested_;
};

// 16 bytes from the system's secure random source, as 32 lower-case hexadecimal digits.
std::string secureRandomHex128();

}  // namespace rt
