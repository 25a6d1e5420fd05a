#include "platform/device/SimulatedDevice.h"

#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/core/Diagnostics.h"

extern char** environ;

namespace rt {

namespace {

std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// A keyed digest of a text: every byte stirs both halves, then both are finalised.
std::pair<std::uint64_t, std::uint64_t> digest(std::uint64_t k0, std::uint64_t k1,
                                               const std::string& text) {
    std::uint64_t a = mix(k0 ^ 0x736f6d6570736575ull), b = mix(k1 ^ 0x646f72616e646f6dull);
    for (unsigned char c : text) {
        a = mix(a ^ c ^ (b << 8));
        b = mix(b + a + c);
    }
    return {mix(a ^ text.size()), mix(b ^ a)};
}

std::string hex64(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

void fillRandom(unsigned char* bytes, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = getrandom(bytes + got, size - got, 0);
        if (n <= 0) {
            throw std::runtime_error("no secure random source");
        }
        got += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string secureRandomHex128() {
    unsigned char bytes[16];
    fillRandom(bytes, sizeof bytes);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

SimulatedDevice::SimulatedDevice() {
    unsigned char bytes[16];
    fillRandom(bytes, sizeof bytes);
    for (int i = 0; i < 8; ++i) {
        secretHi_ = (secretHi_ << 8) | bytes[i];
        secretLo_ = (secretLo_ << 8) | bytes[8 + i];
    }
}

std::string SimulatedDevice::capabilities() const {
    return "A=t&SA=t&SV=t&MP3=t&AE=t&OS=" + std::string("Android%20Linux") +
           "&L=" + language_.value_or("en") +
           "&M=t&R=" + std::to_string(static_cast<int>(screenX_)) + "x" +
           std::to_string(static_cast<int>(screenY_)) +
           "&DP=" + std::to_string(static_cast<int>(dpi_));
}

double SimulatedDevice::memoryBytes() const {
    std::ifstream in("/proc/self/statm");
    double pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void SimulatedDevice::setScreen(double width, double height, double dpi) {
    screenX_ = width;
    screenY_ = height;
    dpi_ = dpi;
}

void SimulatedDevice::setLanguage(std::optional<std::string> language,
                                  std::optional<std::string> locale) {
    language_ = std::move(language);
    locale_ = std::move(locale);
}

void SimulatedDevice::activate() {
    if (active_) {
        return;
    }
    active_ = true;
    activated_.dispatch();
}

void SimulatedDevice::deactivate() {
    if (!active_) {
        return;
    }
    active_ = false;
    deactivated_.dispatch();
}

std::string SimulatedDevice::deviceId(const std::string& salt) const {
    auto [a, b] = digest(secretHi_, secretLo_, salt);
    return hex64(a) + hex64(b);
}

void SimulatedDevice::setSecret(std::uint64_t hi, std::uint64_t lo) {
    secretHi_ = hi;
    secretLo_ = lo;
}

bool SimulatedDevice::isWebAddress(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (!(starts("http://") || starts("https://"))) {
        return false;
    }
    for (unsigned char c : url) {
        if (c < 0x21 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

bool SimulatedDevice::openExternal(const std::string& url) {
    if (!isWebAddress(url)) {
        Diagnostics::warning("[SimulatedDevice::openExternal] refused a non-web address");
        return false;
    }
    // The address goes as one argument to the opener, never through a shell.
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        Diagnostics::warning("[SimulatedDevice::openExternal] cannot start xdg-open");
        return false;
    }
    // Openers return quickly; they are reaped here, at the next opening, without blocking.
    static std::vector<pid_t> running;
    running.push_back(pid);
    std::erase_if(running, [](pid_t p) {
        int status = 0;
        return waitpid(p, &status, WNOHANG) != 0;
    });
    return true;
}

}  // namespace rt
