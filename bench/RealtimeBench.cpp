// Real-time client: decoded messages per second (items/s) for each message form, and the round
// trip of one extension message to a loopback server and back (time per iteration = latency).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/realtime/RealtimeClient.h"
#include "support/RealtimePeer.h"

namespace {

// Measures a real-time client in two ways. The decoding cases build one message, repeat it 100
// times with a NUL after each copy, and push that block straight into the client's feed() without
// a socket; the oversized variants first grow their message from a repeated part and then take the
// same path. The round trip uses real sockets instead, with client and peer pumped in turn by one
// loop on the benchmark's thread.
std::string batch(const std::string& message, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += message;
        out += '\0';
    }
    return out;
}

void decode(benchmark::State& state, const std::string& message) {
    rt::RealtimeClient client;
    std::size_t seen = 0;
    client.onExtensionResponse.add(
        [&](const std::string&, const rt::Value&, rt::XtProtocol) { ++seen; });
    const int perBatch = 100;
    // Built once before the loop, so the timing covers feed() alone. The block ends on a
    // terminator, so no half message is carried from one iteration into the next.
    std::string bytes = batch(message, perBatch);
    for (auto _ : state) {
        client.feed(bytes.data(), bytes.size());
    }
    benchmark::DoNotOptimize(seen);
    // Counted from what was fed, not from seen, so a message that raises no response still counts
    // as an item.
    state.SetItemsProcessed(state.iterations() * perBatch);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.SetLabel("items/s = messages decoded per second");
}

void BM_DecodeJsonMessages(benchmark::State& state) {
    decode(state, R"({"t":"xt","b":{"r":-1,"o":{"_cmd":"onAnswer","params":{"userId":1234,)"
                  R"("answerLabel":"The Beatles","success":true,"points":150,"time":2310}}}})");
}
BENCHMARK(BM_DecodeJsonMessages);

void BM_DecodeStringMessages(benchmark::State& state) {
    decode(state, "%xt%veltora%onBuzz%-1%1234%2310%1%");
}
BENCHMARK(BM_DecodeStringMessages);

void BM_DecodeXmlMessages(benchmark::State& state) {
    decode(state,
           "<msg t='xt'><body action='xtRes' r='-1'><![CDATA[<dataObj><var n='_cmd' t='s'>"
           "onAnswer</var><var n='userId' t='n'>1234</var><var n='answerLabel' t='s'>The Beatles"
           "</var><var n='success' t='b'>1</var></dataObj>]]></body></msg>");
}
BENCHMARK(BM_DecodeXmlMessages);

// A hostile message just under the size cap (1 MB) made of nothing but parts (fields, array
// members, XML elements): the decoder must turn it away in time linear in its bytes, and
// without building the values it would hold.
void hostile(benchmark::State& state, const std::string& head, const std::string& part,
             const std::string& tail) {
    std::string message = head;
    // The test includes the part about to be added and the tail, so the finished message stays
    // strictly under the limit. With the one-byte part "%" and an empty tail it stops at exactly
    // one byte below.
    while (message.size() + part.size() + tail.size() <
           rt::MessageFramer::DEFAULT_MAX_MESSAGE_SIZE) {
        message += part;
    }
    message += tail;
    decode(state, message);
}

void BM_HostileStringMessage(benchmark::State& state) {
    hostile(state, "%xt%veltora%onBuzz%-1%", "%", "");
}
BENCHMARK(BM_HostileStringMessage);

void BM_HostileJsonMessage(benchmark::State& state) {
    // The head leaves an array open after its first 0, each part adds one more member, and the
    // tail closes the array and the three objects around it.
    hostile(state, R"({"t":"xt","b":{"o":{"_cmd":"x","a":[0)", ",0", "]}}}");
}
BENCHMARK(BM_HostileJsonMessage);

void BM_HostileXmlMessage(benchmark::State& state) {
    hostile(state, "<msg t='xt'><body action='xtRes'><![CDATA[<dataObj>",
            "<var n='a' t='n'>1</var>", "</dataObj>]]></body></msg>");
}
BENCHMARK(BM_HostileXmlMessage);

void BM_LoopbackRoundTrip(benchmark::State& state) {
    testsupport::RealtimePeer peer;
    peer.onMessage = [&](std::size_t c, const std::string& m) {
        // Messages in another form get no answer. An empty m is skipped too, since m[0] then reads
        // the terminating NUL.
        if (m[0] == '{') {
            peer.sendMessage(c, R"({"t":"xt","b":{"r":-1,"o":{"_cmd":"pong"}}})");
        }
    };
    rt::RealtimeClient client;
    bool connected = false;
    std::size_t pongs = 0;
    client.onConnection.add([&](bool ok, const std::string&) { connected = ok; });
    client.onExtensionResponse.add(
        [&](const std::string&, const rt::Value&, rt::XtProtocol) { ++pongs; });
    // Both ends live on this thread, so a wait that pumped one of them alone would never see the
    // other's reply.
    auto pumpAll = [&] {
        client.pump();
        peer.pump();
    };
    auto fds = [&] {
        auto f = peer.fds();
        f.push_back(client.nativeHandle());
        return f;
    };
    client.connect("127.0.0.1", peer.port());
    if (!testsupport::pumpUntil([&] { return connected; }, pumpAll, fds)) {
        state.SkipWithError("no loopback connection");
        return;
    }
    for (auto _ : state) {
        // Waiting for the count to pass this value keeps one ping in flight at a time, which makes
        // the iteration time a latency and not a throughput.
        std::size_t before = pongs;
        client.sendXtMessage("veltora", "ping", rt::Value::object(), rt::XtProtocol::Json);
        testsupport::pumpUntil([&] { return pongs > before; }, pumpAll, fds);
    }
    state.SetLabel("time per iteration = round trip of one message on loopback");
}
BENCHMARK(BM_LoopbackRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
