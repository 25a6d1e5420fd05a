// The heap a remoting reply costs the client while it arrives and is decoded, against its size:
// a reply of one long text and one of bytes, each of 50 MB, and a small reply whose references
// would make its values many times larger than itself, POSTed to a loopback gateway and
// received through the HTTP transport. Target: at its peak the heap holds at most about twice
// the reply (the last is refused once its values pass that). Allocations are counted (every
// `new` of this thread), so the figures do not depend on the machine's speed.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "platform/amf/RemotingEnvelope.h"
#include "platform/net/CurlTransport.h"
#include "remoting/RemotingConnection.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Bytes in use of the allocations the measuring thread made, and their peak.
struct HeapCount {
    std::size_t now = 0;
    std::size_t peak = 0;
};
thread_local HeapCount* t_count = nullptr;

void* allocate(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) {
        throw std::bad_alloc();
    }
    if (t_count) {
        t_count->now += malloc_usable_size(p);
        t_count->peak = std::max(t_count->peak, t_count->now);
    }
    return p;
}

void release(void* p) {
    if (p && t_count) {
        std::size_t n = malloc_usable_size(p);
        t_count->now = t_count->now > n ? t_count->now - n : 0;
    }
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}

namespace {

constexpr std::size_t TARGET_BYTES = std::size_t{50} << 20;

rt::Value longText() {
    return rt::Value(std::string(TARGET_BYTES, 'q'));
}

rt::Value manyRecords() {
    rt::Array list;
    std::string name(80, 'n');
    for (std::size_t i = 0; i < TARGET_BYTES / 100; ++i) {
        name[i % 80] = char('a' + i % 26);
        list.push_back(rt::Value::object({{"id", double(i)}, {"name", name}}));
    }
    return rt::Value(std::move(list));
}

rt::Value someBytes() {
    return rt::Value::bytes(rt::ByteArray(TARGET_BYTES, 7));
}

void replyOf(benchmark::State& state, rt::Value (*make)()) {
    std::string packet;
    {
        auto bytes = rt::amf::RemotingEnvelope::reply("/1", make()).encode();
        packet.assign(bytes.begin(), bytes.end());
    }
    testsupport::LoopbackHttpServer server;
    server.server.Post("/gateway", [&packet](const httplib::Request&, httplib::Response& res) {
        res.set_content(packet, "application/x-amf");
    });
    int port = server.start();
    rt::CurlTransport curl;
    rt::HttpTransport::install(&curl);
    double worst = 0;
    for (auto _ : state) {
        HeapCount count;
        t_count = &count;
        std::size_t received = 0;
        {
            velto::RemotingConnection connection;
            connection.connect("http://127.0.0.1:" + std::to_string(port) + "/gateway");
            auto responder = std::make_shared<velto::RemotingConnection::Responder>();
            bool done = false;
            responder->result = [&](const rt::Value& v) {
                done = true;
                received = v.isString()  ? v.asString().size()
                           : v.isBytes() ? v.asBytes().size()
                                         : v.asArray().size();
            };
            responder->status = [&](const rt::Value&) { done = true; };
            connection.call("Svc.get", responder, {});
            while (!done) {
                curl.pump(20);
            }
        }
        t_count = nullptr;
        double ratio = double(count.peak) / double(packet.size());
        worst = std::max(worst, ratio);
        state.counters["peak_MiB"] = double(count.peak) / (1 << 20);
        state.counters["reply_MiB"] = double(packet.size()) / (1 << 20);
        state.counters["peak_per_reply"] = ratio;
        benchmark::DoNotOptimize(received);
    }
    state.counters["worst_peak_per_reply"] = worst;
    rt::HttpTransport::install(nullptr);
}

void BM_LongTextReply(benchmark::State& state) {
    replyOf(state, &longText);
}
void BM_ManySmallRecordsReply(benchmark::State& state) {
    replyOf(state, &manyRecords);
}
void BM_BytesReply(benchmark::State& state) {
    replyOf(state, &someBytes);
}

BENCHMARK(BM_LongTextReply)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManySmallRecordsReply)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytesReply)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
