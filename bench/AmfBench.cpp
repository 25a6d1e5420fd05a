/*
 * Measures the speed of AMF3 encoding and decoding on two made-up replies, a nested player profile
 * and a longer typed catalogue. Both are built as rt::Value trees from formulas over the loop
 * index, so every run works on the same content. The encoding benchmarks time Amf3Writer on a tree
 * built beforehand; the decoding ones encode the tree once, untimed, then time Amf3Reader on those
 * bytes. Throughput is counted in encoded bytes on both sides, which makes the figures comparable.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "platform/amf/Amf3Reader.h"
#include "platform/amf/Amf3Writer.h"
#include "platform/core/Value.h"

namespace {

// A player profile as a remoting reply carries it: about sixty fields of every kind, nested
// statistics, and lists of friends and items (about 20 KB in AMF3).
rt::Value profile() {
    rt::Object p;
    p.className = "com.example.PlayerProfile";
    for (int i = 0; i < 20; ++i) {
        p.set("count" + std::to_string(i), i * 37);
        p.set("label" + std::to_string(i), "value of field " + std::to_string(i));
        p.set("ratio" + std::to_string(i), i / 7.0);
    }
    p.set("pseudo", "Player One");
    p.set("registered", rt::Value::date(1700000000000.0));
    p.set("admin", false);
    rt::Value stats = rt::Value::object();
    for (int round = 1; round <= 5; ++round) {
        stats.set("round" + std::to_string(round),
                  rt::Value::object({{"played", round * 11}, {"won", round * 3}, {"best", 0.5}}));
    }
    p.set("stats", stats);
    rt::Value friends = rt::Value::array();
    for (int i = 0; i < 300; ++i) {
        // A fresh object each pass, because the move into the list below gives its contents away.
        // The class name and keys repeat across friends, which AMF3 can send as references, while
        // the pseudo and avatar strings differ for each.
        rt::Object f;
        f.className = "com.example.Friend";
        f.set("userId", 100000 + i * 7919);
        f.set("pseudo", "friend_" + std::to_string(i));
        f.set("level", i % 60);
        f.set("online", i % 3 == 0);
        f.set("avatar", "https://img.example/a/" + std::to_string(i * 31) + ".png");
        f.set("score", 1234.5 + i);
        friends.push(rt::Value(std::move(f)));
    }
    // Attached only once filled, so the result does not depend on whether set copies the list or
    // shares it.
    p.set("friends", friends);
    rt::Value items = rt::Value::array();
    for (int i = 0; i < 200; ++i) {
        items.push(i * 3);
    }
    p.set("items", items);
    return rt::Value(std::move(p));
}

// A catalogue reply as the music service sends it: typed items with a dozen fields each, a
// few nested, about 60 KB in AMF3.
rt::Value catalogue() {
    rt::Object reply;
    reply.className = "com.example.CatalogueReply";
    rt::Value items = rt::Value::array();
    for (int i = 0; i < 530; ++i) {
        rt::Object item;
        item.className = "com.example.CatalogueItem";
        item.set("id", 500000 + i);
        item.set("title", "Song number " + std::to_string(i));
        // Artists and albums repeat while titles do not: item 41 is again "Artist 1", but has its
        // own "Song number 41". The text is thus a mix of repeated and new strings.
        item.set("artist", "Artist " + std::to_string(i % 40));
        item.set("album", "Album of the year " + std::to_string(i % 25));
        item.set("year", 1960 + i % 60);
        item.set("duration", 180.5 + i % 90);
        item.set("price", 0.99);
        item.set("owned", i % 4 == 0);
        item.set("cover", "https://img.example/covers/" + std::to_string(i * 17) + ".jpg");
        item.set("genre", i % 2 ? "pop" : "rock");
        rt::Object stats;
        stats.className = "com.example.ItemStats";
        stats.set("plays", i * 13);
        stats.set("rating", (i % 5) + 0.5);
        item.set("stats", rt::Value(std::move(stats)));
        item.set("tags", rt::Value::array({"tag" + std::to_string(i % 7), "live"}));
        items.push(rt::Value(std::move(item)));
    }
    reply.set("items", items);
    // Must follow the loop's bound above if the number of items changes.
    reply.set("total", 530);
    reply.set("page", 1);
    return rt::Value(std::move(reply));
}

void BM_Amf3Encode(benchmark::State& state) {
    rt::Value v = profile();
    // Every pass encodes the same value, so the size left by the last one holds for all.
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = rt::amf::Amf3Writer::encode(v);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["encodedBytes"] = static_cast<double>(size);
}

void BM_Amf3Decode(benchmark::State& state) {
    auto bytes = rt::amf::Amf3Writer::encode(profile());
    for (auto _ : state) {
        auto r = rt::amf::Amf3Reader::decode(bytes);
        // SkipWithError only marks the run as failed; the break is what leaves the loop before the
        // missing value is read.
        if (!r) {
            state.SkipWithError(r.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(r.value().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["encodedBytes"] = static_cast<double>(bytes.size());
}

// The catalogue reply decoded, with the encoder's speed measured in the same run beside it.
void BM_Amf3DecodeCatalogue(benchmark::State& state) {
    auto bytes = rt::amf::Amf3Writer::encode(catalogue());
    for (auto _ : state) {
        auto r = rt::amf::Amf3Reader::decode(bytes);
        if (!r) {
            state.SkipWithError(r.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(r.value().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["encodedBytes"] = static_cast<double>(bytes.size());
    // kIsRate divides the total by the elapsed seconds. With 60,000 bytes and 5,000 passes in 2 s,
    // 0.06 x 5,000 = 300 MB gives 150.
    state.counters["decodeMBps"] = benchmark::Counter(
        static_cast<double>(bytes.size()) / 1e6 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    // A plain counter, printed beside the rate for the reader; nothing here compares the two or
    // fails the run.
    state.counters["targetMBps"] = 150;
    state.SetLabel("decodeMBps against targetMBps, on one core");
}

void BM_Amf3EncodeCatalogue(benchmark::State& state) {
    rt::Value v = catalogue();
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = rt::amf::Amf3Writer::encode(v);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.SetLabel("the encoder on the same reply, for comparison");
}

}  // namespace

BENCHMARK(BM_Amf3Encode);
BENCHMARK(BM_Amf3Decode);
BENCHMARK(BM_Amf3DecodeCatalogue);
BENCHMARK(BM_Amf3EncodeCatalogue);
BENCHMARK_MAIN();
