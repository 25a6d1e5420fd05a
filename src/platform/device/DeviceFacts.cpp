/*
 * Answers questions about the host from the kernel, the environment and the C library, through one
 * current provider that the program can replace. The locale answers all start from a single
 * environment lookup, and the capability string gathers several of the other answers with the
 * screen values last stored.
 */
#include "platform/device/DeviceFacts.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <locale.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace rt {

namespace {

// Not owned: the installed object has to outlive its use through current().
DeviceFacts* installed = nullptr;

// Works on bytes, so a UTF-8 character becomes several escapes; a space (0x20) gives "%20". The
// unsigned loop variable keeps the shift and the table index from going negative for bytes above
// 127.
std::string percentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// %g drops trailing zeros and keeps six significant digits: 1920 gives "1920", 1.50 gives "1.5".
std::string number(double n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", n);
    return buf;
}

}  // namespace

DeviceFacts& DeviceFacts::current() {
    static LinuxDeviceFacts linuxFacts;
    return installed ? *installed : linuxFacts;
}

// Null brings back the built-in Linux facts.
void DeviceFacts::install(DeviceFacts* facts) {
    installed = facts;
}

std::string LinuxDeviceFacts::runtimeVersion() const {
    return "LNX 1,0,0,0";
}

std::string LinuxDeviceFacts::operatingSystem() const {
    utsname u{};
    if (uname(&u) != 0) {
        return "Linux";
    }
    return std::string(u.sysname) + " " + u.release;
}

std::string LinuxDeviceFacts::cpuArchitecture() const {
    utsname u{};
    if (uname(&u) != 0) {
        return "";
    }
    std::string m = u.machine;
    if (m == "x86_64" || m == "amd64") {
        return "x64";
    }
    // Matches i386 to i686: for "i686" the size is 4 and the text from position 2 is "86".
    if (m.size() == 4 && m[0] == 'i' && m.substr(2) == "86") {
        return "x86";
    }
    if (m.rfind("arm", 0) == 0 || m.rfind("aarch64", 0) == 0) {
        return "ARM";
    }
    return m;
}

// The first variable that is set and not empty decides, even when it names no real language:
// LC_ALL=C gives nothing although LANG is de_DE.UTF-8.
std::optional<std::string> LinuxDeviceFacts::environmentLocale() const {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            std::string s = v;
            if (s == "C" || s == "POSIX" || s.rfind("C.", 0) == 0) {
                return std::nullopt;
            }
            return s;
        }
    }
    return std::nullopt;
}

std::optional<std::string> LinuxDeviceFacts::language() const {
    auto name = environmentLocale();
    if (!name || name->size() < 2) {
        return std::nullopt;
    }
    return name->substr(0, 2);
}

std::optional<std::string> LinuxDeviceFacts::locale() const {
    auto name = environmentLocale();
    if (!name) {
        return std::nullopt;
    }
    // Cuts encoding and modifier: "de_DE.UTF-8" becomes "de_DE", then "de-DE" below. With neither
    // present, npos keeps the whole name.
    std::string s = name->substr(0, name->find_first_of(".@"));
    for (auto& c : s) {
        if (c == '_') {
            c = '-';
        }
    }
    return s;
}

std::optional<std::string> LinuxDeviceFacts::currency() const {
    auto name = environmentLocale();
    if (!name) {
        return std::nullopt;
    }
    // Fails when the system has no data for that locale, so a valid name can still give no
    // currency.
    locale_t loc = newlocale(LC_MONETARY_MASK, name->c_str(), static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) {
        return std::nullopt;
    }
    // Switches this thread only. The symbol is copied before the locale is freed, and the previous
    // locale goes back first because one in use must not be freed.
    locale_t previous = uselocale(loc);
    std::string code = std::localeconv()->int_curr_symbol;
    uselocale(previous);
    freelocale(loc);
    // The C library ends the three-letter code with a separator, as in "EUR ".
    while (!code.empty() && code.back() == ' ') {
        code.pop_back();
    }
    if (code.empty()) {
        return std::nullopt;
    }
    return code;
}

std::string LinuxDeviceFacts::capabilities() const {
    std::string s = "A=t&SA=t&MP3=t&AE=f&PR=f&SB=f&SP=f&SV=f&EV=f&VE=f&IME=t&ACC=f&TLS=t&DEB=f";
    s += "&M=" + percentEncode("Linux");
    // Encoded so that a "&" or "=" inside a value can't split the pairs.
    s += "&OS=" + percentEncode(operatingSystem());
    s += "&L=" + percentEncode(language().value_or("en"));
    s += "&PT=Desktop";
    s += "&R=" + number(screenX_) + "x" + number(screenY_);
    s += "&DP=" + number(dpi_);
    s += "&COL=color&AR=1";
    s += "&V=" + percentEncode(runtimeVersion());
    return s;
}

double LinuxDeviceFacts::memoryBytes() const {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) {
        return 0;
    }
    unsigned long size = 0;
    unsigned long resident = 0;
    int n = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    if (n != 2) {
        return 0;
    }
    // statm counts pages: 2500 resident pages of 4096 bytes give 10240000.
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void LinuxDeviceFacts::setScreen(double width, double height, double dpi) {
    screenX_ = width;
    screenY_ = height;
    dpi_ = dpi;
}

}  // namespace rt
