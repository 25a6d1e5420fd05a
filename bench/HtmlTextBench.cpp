#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/Value.h"
#include "platform/text/HtmlText.h"

namespace {

std::string repeat(const std::string& s, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + s.size());
    while (out.size() < bytes) {
        out += s;
    }
    return out;
}

// Hostile markup of growing size: the time per byte must stay flat (linear in the input), from
// 256 KB to 4 MB. One kind of text per benchmark, each the worst its parser step meets.
void parse(benchmark::State& state, const std::string& unit) {
    std::string html = repeat(unit, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        rt::StyledText text;
        rt::HtmlText::parse(html, rt::CharFormat{}, text);
        benchmark::DoNotOptimize(text.length());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
    state.SetComplexityN(state.range(0));
}

void BM_HtmlAmpersands(benchmark::State& state) {
    parse(state, "&");
}
void BM_HtmlUnclosedTags(benchmark::State& state) {
    parse(state, "<a x=");
}
void BM_HtmlNestedTags(benchmark::State& state) {
    parse(state, "<b>");
}
void BM_HtmlDistinctFormats(benchmark::State& state) {
    std::string unit;
    for (int i = 1; i <= 500; ++i) {
        unit += "<font size='" + std::to_string(i) + "'>c</font>";
    }
    parse(state, unit);
}

// A large reply of small objects: reading it is linear too.
void BM_JsonReply(benchmark::State& state) {
    std::string json = "[" + repeat("{\"id\":12345,\"name\":\"player\"},", state.range(0)) + "{}]";
    for (auto _ : state) {
        benchmark::DoNotOptimize(rt::Value::parseJson(json));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_HtmlAmpersands)->RangeMultiplier(4)->Range(256 << 10, 4 << 20)->Complexity();
BENCHMARK(BM_HtmlUnclosedTags)->RangeMultiplier(4)->Range(256 << 10, 4 << 20)->Complexity();
BENCHMARK(BM_HtmlNestedTags)->RangeMultiplier(4)->Range(256 << 10, 4 << 20)->Complexity();
BENCHMARK(BM_HtmlDistinctFormats)->RangeMultiplier(4)->Range(256 << 10, 4 << 20)->Complexity();
BENCHMARK(BM_JsonReply)->RangeMultiplier(4)->Range(64 << 10, 1 << 20)->Complexity();

BENCHMARK_MAIN();
