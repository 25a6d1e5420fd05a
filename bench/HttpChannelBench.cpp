/*
 * Measures small POST calls making the full round trip to a loopback server and back through the
 * call layer. Each timed pass issues a whole batch, then pumps the transport and timers until
 * every call has reported success or failure. The transport and the call layer are shared by the
 * whole process, so both are set up before the timed loop and undone after it.
 */
#include <benchmark/benchmark.h>

#include "platform/net/CurlTransport.h"
#include "platform/net/WallTimers.h"
#include "remoting/CallManager.h"
#include "support/LoopbackHttpServer.h"

namespace {

// HTTP calls per second through the channel to a loopback peer, `range(0)` general loaders,
// batches of `range(1)` calls, pumped as the frame host would (transport, then wall timers).
void HttpCallsThroughTheChannel(benchmark::State& state) {
    testsupport::LoopbackHttpServer peer;
    peer.server.Post("/ping", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("{\"time\":" + req.get_param_value("time") + "}", "application/json");
    });
    peer.start();
    rt::CurlTransport transport;
    rt::HttpTransport::install(&transport);
    velto::CallManager::reset();
    velto::CallManager::setup(peer.url("/"), static_cast<int>(state.range(0)));
    const int batch = static_cast<int>(state.range(1));
    const rt::Value quiet = rt::Value::object({{"debug", false}});
    int failures = 0;
    for (auto _ : state) {
        int done = 0;
        for (int i = 0; i < batch; ++i) {
            velto::CallManager::httpPost(
                "ping", rt::Value::object({{"time", i}}), [&](const rt::Value&) { ++done; },
                [&](const velto::CallError&) {
                    // A failed call counts as done too; otherwise a single error would keep the
                    // wait loop below from ending.
                    ++done;
                    ++failures;
                },
                quiet);
        }
        while (done < batch) {
            transport.pump(1);
            rt::WallTimers::run();
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["failures"] = failures;
    velto::CallManager::reset();
    rt::WallTimers::reset();
    // The installed pointer refers to a local object, so it is cleared before that object goes out
    // of scope.
    rt::HttpTransport::install(nullptr);
}

BENCHMARK(HttpCallsThroughTheChannel)
    ->Args({2, 32})
    ->Args({8, 64})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
