#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/DevServerProcess.h"

namespace {

int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool closedByPeer(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) {
        return false;
    }
    char buf[512];
    return ::recv(fd, buf, sizeof buf, MSG_DONTWAIT) <= 0;
}

// A local peer that keeps `idle` connections open without a word and `dripping` ones sending
// a request a byte at a time, opening them again as the server closes them.
class Jammer {
  public:
    Jammer(int port, int idle, int dripping) : port_(port) {
        idle_.assign(static_cast<std::size_t>(idle), -1);
        drips_.assign(static_cast<std::size_t>(dripping), {-1, 0});
        topUp();
    }
    ~Jammer() {
        for (int fd : idle_) {
            ::close(fd);
        }
        for (auto& d : drips_) {
            ::close(d.fd);
        }
    }
    // Reopens what the server closed, and drips one more byte on each slow request.
    void topUp() {
        for (int& fd : idle_) {
            if (fd < 0 || closedByPeer(fd)) {
                ::close(fd);
                fd = connectTo(port_);
            }
        }
        static const std::string request =
            "POST /getConfig HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n";
        for (auto& d : drips_) {
            if (d.fd < 0 || closedByPeer(d.fd)) {
                ::close(d.fd);
                d = {connectTo(port_), 0};
            }
            char c = d.sent < request.size() ? request[d.sent] : 'x';
            ::send(d.fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            ++d.sent;
        }
    }

  private:
    struct Drip {
        int fd;
        std::size_t sent;
    };
    int port_;
    std::vector<int> idle_;
    std::vector<Drip> drips_;
};

// Milliseconds from connecting to the end of a ping's reply (a timeout of 60 s counts as such).
double pingMs(int port) {
    auto start = std::chrono::steady_clock::now();
    int fd = connectTo(port);
    std::string request =
        "GET /ping?time=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[4096];
    while (true) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0 || ::recv(fd, buf, sizeof buf, 0) <= 0) {
            break;
        }
    }
    ::close(fd);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

// The latency of a ping on a fresh connection to a server jammed by `range(0)` idle and
// `range(1)` dripping connections, alternating with the same ping to a server left alone.
void PingWhileJammed(benchmark::State& state) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    velto::test::DevServerProcess jammed, quiet;
    if (!jammed.start() || !quiet.start()) {
        state.SkipWithError("no development server");
        return;
    }
    Jammer jammer(jammed.port(), static_cast<int>(state.range(0)),
                  static_cast<int>(state.range(1)));
    std::vector<double> onJammed, onQuiet;
    bool jammedFirst = true;
    for (auto _ : state) {
        state.PauseTiming();
        jammer.topUp();
        state.ResumeTiming();
        if (jammedFirst) {
            onJammed.push_back(pingMs(jammed.port()));
            onQuiet.push_back(pingMs(quiet.port()));
        } else {
            onQuiet.push_back(pingMs(quiet.port()));
            onJammed.push_back(pingMs(jammed.port()));
        }
        jammedFirst = !jammedFirst;
    }
    state.counters["jammed_median_ms"] = quantile(onJammed, 0.5);
    state.counters["jammed_p10_ms"] = quantile(onJammed, 0.1);
    state.counters["jammed_p90_ms"] = quantile(onJammed, 0.9);
    state.counters["jammed_max_ms"] = quantile(onJammed, 1);
    state.counters["quiet_median_ms"] = quantile(onQuiet, 0.5);
    state.counters["quiet_p10_ms"] = quantile(onQuiet, 0.1);
    state.counters["quiet_p90_ms"] = quantile(onQuiet, 0.9);
    state.counters["quiet_max_ms"] = quantile(onQuiet, 1);
}

BENCHMARK(PingWhileJammed)
    ->Args({2000, 300})
    ->Args({640, 0})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
