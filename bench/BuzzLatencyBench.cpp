// A buzz on loopback: the local player's "buzz" sent by the real-time client to the development
// server's game zone, judged there and answered with its "onBuzz" notice. Time per iteration is
// that whole round trip (manual time, measured with the steady clock); the counter
// one_way_us is half of it, the client-to-server leg of a symmetric loopback link.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/core/Value.h"
#include "platform/realtime/RealtimeClient.h"
#include "support/DevServerProcess.h"

namespace {

bool pumpUntil(rt::RealtimeClient& client, const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        pollfd p{client.nativeHandle(), POLLIN, 0};
        poll(&p, 1, 1);
        client.pump();
    }
    return true;
}

void BM_BuzzRoundTrip(benchmark::State& state) {
    velto::test::DevServerProcess server;
    if (!server.start()) {
        state.SkipWithError("no development server (set VELTO_DEVSERVER)");
        return;
    }
    httplib::Client http("127.0.0.1", server.port());
    // A scripted game never moves on by itself: every buzz meets the same waiting room.
    http.Post("/__control", R"({"gameMode":"scripted","addSession":{"key":"BENCH","uid":1234}})",
              "application/json");
    auto config = http.Post("/getConfig", "locale=en-GB", "application/x-www-form-urlencoded");
    auto parsed = config ? rt::Value::parseJson(config->body) : std::nullopt;
    int port = parsed ? (*parsed)["SFS_PORT"].toInt() : 0;
    if (port <= 0) {
        state.SkipWithError("no game port in the configuration");
        return;
    }

    rt::RealtimeClient client;
    bool connected = false, loggedIn = false, joined = false;
    int notices = 0;
    client.onConnection.add([&](bool ok, const std::string&) { connected = ok; });
    client.onLogin.add([&](bool ok, const std::string&) { loggedIn = ok; });
    client.onJoinRoom.add([&](const rt::RealtimeRoom&) { joined = true; });
    client.onExtensionResponse.add([&](const std::string& command, const rt::Value&,
                                       rt::XtProtocol) { notices += command == "onBuzz"; });
    client.connect("127.0.0.1", port);
    if (!pumpUntil(client, [&] { return connected; }) ||
        // The login's profile carries the session the server was given above.
        !client.login("veltora", "1234#$$#1234Bob#$$#N", R"({"authKey":"BENCH"})") ||
        !pumpUntil(client, [&] { return loggedIn; }) ||
        !client.sendXtMessage("veltora", "join", rt::Value::object(), rt::XtProtocol::Json) ||
        !pumpUntil(client, [&] { return joined; })) {
        state.SkipWithError("could not join a game");
        return;
    }

    rt::Value buzz = rt::Value::object({{"clientTimeLeft", 15000}});
    double total = 0;
    for (auto _ : state) {
        int before = notices;
        auto start = std::chrono::steady_clock::now();
        client.sendXtMessage("veltora", "buzz", buzz, rt::XtProtocol::Json);
        if (!pumpUntil(client, [&] { return notices > before; })) {
            state.SkipWithError("no onBuzz");
            return;
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["one_way_us"] =
        benchmark::Counter(total * 1e6 / 2 / static_cast<double>(state.iterations()));
    state.SetLabel("time = buzz sent -> onBuzz received (loopback round trip); one_way_us = half");
}
BENCHMARK(BM_BuzzRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
