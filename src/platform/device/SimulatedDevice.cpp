/*
 * Answers questions about the machine from settable fields, and derives device ids from a 128-bit
 * secret. The constructor settles that secret before anything else can ask for an id: it is read
 * from the state folder, or drawn at random and then stored there. deviceId hashes it with a salt,
 * so ids last exactly as long as the secret does. A secret that cannot be stored is reported and
 * still used for this run, whereas a failing random source throws out of the constructor.
 */
#include "platform/device/SimulatedDevice.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/core/Diagnostics.h"

extern char** environ;

namespace rt {

namespace {

// Both multipliers are odd and each xor-shift can be undone, so different inputs give different
// outputs. Zero maps to zero; digest therefore XORs a constant into each key half first.
std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// A keyed digest of a text: every byte stirs both halves, then both are finalised.
std::pair<std::uint64_t, std::uint64_t> digest(std::uint64_t k0, std::uint64_t k1,
                                               const std::string& text) {
    // Changing a constant, the mixing order or the final length step changes every id derived from
    // a stored secret.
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
        // getrandom may deliver fewer bytes than asked, so the loop continues behind those already
        // received.
        ssize_t n = getrandom(bytes + got, size - got, 0);
        if (n <= 0) {
            throw std::runtime_error("no secure random source");
        }
        got += static_cast<std::size_t>(n);
    }
}

std::string hexOf(const unsigned char* bytes, std::size_t size) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
    return out;
}

// Upper-case digits give -1 as well, which makes readSecret reject a file containing them.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The secret file: 32 lower-case hexadecimal digits and a line feed, nothing else.
bool readSecret(const std::string& path, unsigned char* bytes) {
    std::ifstream in(path, std::ios::binary);
    char text[34] = {};
    // Reads exactly 33 characters and then insists on the end of the file, so a missing line feed,
    // a CR LF ending or trailing text all fail.
    if (!in.read(text, sizeof text - 1) || in.gcount() != 33 || text[32] != '\n' ||
        in.peek() != std::char_traits<char>::eof()) {
        return false;
    }
    // On a bad digit the earlier bytes are already overwritten, so callers must ignore the buffer
    // when the result is false. The pair "a3" gives 10 * 16 + 3 = 163.
    for (int i = 0; i < 16; ++i) {
        int hi = hexDigit(text[2 * i]), lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return true;
}

}  // namespace

std::string secureRandomHex128() {
    unsigned char bytes[16];
    fillRandom(bytes, sizeof bytes);
    return hexOf(bytes, sizeof bytes);
}

SimulatedDevice::SimulatedDevice(const std::string& stateFolder) {
    if (stateFolder.empty()) {
        unsigned char bytes[16];
        fillRandom(bytes, sizeof bytes);
        setSecretBytes(bytes);
        return;
    }
    loadOrCreateSecret(stateFolder);
}

void SimulatedDevice::setSecretBytes(const unsigned char* bytes) {
    // The first byte ends up highest in each half. This order must stay fixed, or a stored file
    // would yield other ids on the next run.
    secretHi_ = secretLo_ = 0;
    for (int i = 0; i < 8; ++i) {
        secretHi_ = (secretHi_ << 8) | bytes[i];
        secretLo_ = (secretLo_ << 8) | bytes[8 + i];
    }
}

void SimulatedDevice::loadOrCreateSecret(const std::string& stateFolder) {
    namespace fs = std::filesystem;
    const std::string path = stateFolder + "/" + SECRET_FILE;
    unsigned char bytes[16];
    if (readSecret(path, bytes)) {
        setSecretBytes(bytes);
        return;
    }
    // A file that exists but did not parse counts as damaged, which later selects replacing it
    // over linking beside it.
    bool damaged = fs::exists(path);
    fillRandom(bytes, sizeof bytes);
    // Set before any file work, so each failure below can simply return and leave a usable secret
    // in memory.
    setSecretBytes(bytes);
    std::error_code ec;
    fs::create_directories(stateFolder, ec);
    // This also narrows a folder that existed before to its owner; errors here are ignored and
    // show up when the file is opened.
    fs::permissions(stateFolder, fs::perms::owner_all, fs::perm_options::replace, ec);
    // Process id and random digits keep simultaneous starters apart, and O_EXCL refuses a name
    // already taken.
    std::string tmp = path + ".tmp." + std::to_string(::getpid()) + "." + secureRandomHex128();
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    std::string text = hexOf(bytes, sizeof bytes) + "\n";
    // The data is synced before the file gets its final name, so a crash cannot leave that name on
    // a half-written secret. A short write counts as failure.
    bool written = fd >= 0 &&
                   ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                   ::fsync(fd) == 0;
    // Saved at once because close and unlink may overwrite errno before the message is built.
    int err = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!written) {
        ::unlink(tmp.c_str());
        Diagnostics::error("[SimulatedDevice] cannot keep the device secret in " + stateFolder +
                           ": " + std::strerror(err));
        return;
    }
    // A first run links the new file in place, so that of two devices starting at once on the
    // same state the second finds and takes the first one's secret; a damaged file is replaced.
    int placed = damaged ? ::rename(tmp.c_str(), path.c_str()) : ::link(tmp.c_str(), path.c_str());
    int why = errno;
    ::unlink(tmp.c_str());
    if (placed != 0) {
        // link fails with EEXIST when another device placed its file first; its secret replaces
        // the one drawn here, so both report the same ids.
        if (!damaged && why == EEXIST && readSecret(path, bytes)) {
            setSecretBytes(bytes);
            return;
        }
        Diagnostics::error("[SimulatedDevice] cannot keep the device secret in " + path + ": " +
                           std::strerror(why));
        return;
    }
    // Syncing the folder makes the new directory entry itself survive a crash.
    if (int dir = ::open(stateFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::string SimulatedDevice::capabilities() const {
    // Sizes are cut to whole numbers, so the default screen reads "R=800x480&DP=240".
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
    // The second field counts resident pages: 2500 pages of 4096 bytes give 10240000. An
    // unreadable file gives 0.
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

void SimulatedDevice::setLanguageFromEnvironment() {
    LinuxDeviceFacts desktop;
    // Language and locale change together or not at all; the currency stays as it was.
    if (auto language = desktop.language()) {
        setLanguage(language, desktop.locale());
    }
}

void SimulatedDevice::activate() {
    if (active_) {
        return;
    }
    // The flag changes before the dispatch, so a listener sees the new state and a nested call
    // returns at once. A new device starts active, so activate has an effect only after
    // deactivate.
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
    // Blanks and control characters are refused; bytes from 0x80 up pass. The scheme test is
    // case-sensitive.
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
    // waitpid gives 0 while a child still runs, so only those stay listed; a reaped child or an
    // error drops the entry.
    std::erase_if(running, [](pid_t p) {
        int status = 0;
        return waitpid(p, &status, WNOHANG) != 0;
    });
    return true;
}

}  // namespace rt
