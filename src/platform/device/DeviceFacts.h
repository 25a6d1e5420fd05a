#pragma once

#include <optional>
#include <string>

namespace rt {

// What the program can learn about the machine it runs on. The desktop build reads Linux; the
// simulated mobile device installs its own answers.
class DeviceFacts {
  public:
    struct NetworkState {
        bool connected = false;
        bool wifi = false;
    };

    virtual ~DeviceFacts() = default;

    // A platform code, a blank, then version numbers joined by ",": "LNX 1,0,0,0".
    virtual std::string runtimeVersion() const = 0;
    // The operating system as one line of text: "Linux 6.1.0".
    virtual std::string operatingSystem() const = 0;
    // "x86", "x64", "ARM" or the machine name as the system gives it.
    virtual std::string cpuArchitecture() const = 0;
    virtual double screenResolutionX() const = 0;
    virtual double screenResolutionY() const = 0;
    virtual double screenDPI() const = 0;
    // Language code ("fr"), locale name ("fr-FR") and ISO currency ("EUR"); none when unknown.
    virtual std::optional<std::string> language() const = 0;
    virtual std::optional<std::string> locale() const = 0;
    virtual std::optional<std::string> currency() const = 0;
    // The capability summary: items "code=value" joined by "&", values percent-encoded.
    virtual std::string capabilities() const = 0;
    // The network-information extension's answer; none where there is no such extension.
    virtual std::optional<NetworkState> networkInformation() const = 0;
    // Memory in use by the program, in bytes.
    virtual double memoryBytes() const = 0;

    // The facts every caller reads: Linux unless another set was installed.
    static DeviceFacts& current();
    // Installs a set of facts (nullptr restores Linux). The caller keeps ownership.
    static void install(DeviceFacts* facts);
};

// The facts of the Linux desktop this program runs on. The window host tells it the screen.
class LinuxDeviceFacts : public DeviceFacts {
  public:
    std::string runtimeVersion() const override;
    std::string operatingSystem() const override;
    std::string cpuArchitecture() const override;
    double screenResolutionX() const override { return screenX_; }
    double screenResolutionY() const override { return screenY_; }
    double screenDPI() const override { return dpi_; }
    std::optional<std::string> language() const override;
    std::optional<std::string> locale() const override;
    std::optional<std::string> currency() const override;
    std::string capabilities() const override;
    std::optional<NetworkState> networkInformation() const override { return std::nullopt; }
    double memoryBytes() const override;

    void setScreen(double width, double height, double dpi);

  private:
    // The locale name from the environment ("fr_FR.UTF-8"), none for "C" and "POSIX".
    std::optional<std::string> environmentLocale() const;

    double screenX_ = 800;
    double screenY_ = 480;
    double dpi_ = 96;
};

}  // namespace rt
