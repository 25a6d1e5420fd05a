// The scheduler's cost against the number of scheduled events (up to twice the 10,000 the
// application is sized for): scheduling, a walk that fires every event, a walk with nothing
// due, and clearing by tag. Each family fits its growth curve; the summary at the end gives,
// per family, the cost at 20,000 over the cost at 10,000 (median and spread of the runs, the
// sizes interleaved at random so that a busy machine slows both alike) beside its target:
// linear growth per event, 2.0 for the whole, 2.2 with the heap's log n.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "utils/EventTimer.h"

namespace {

constexpr double T0 = 1'000'000;
constexpr std::int64_t PER_TAG = 25;

std::vector<double> spread(std::int64_t n, double width) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> d(0, width);
    std::vector<double> out(static_cast<std::size_t>(n));
    for (auto& t : out) {
        t = d(rng);
    }
    return out;
}

void schedule(benchmark::State& state) {
    rt::ScopedManualClock clock(T0);
    auto offsets = spread(state.range(0), 60'000);
    for (auto _ : state) {
        velto::EventTimer timer;
        for (double o : offsets) {
            timer.addEvent(T0 + o, [] {});
        }
        benchmark::DoNotOptimize(timer.numEvents());
    }
    state.SetComplexityN(state.range(0));
}

// Every event is an interval due once per walk: each walk fires and re-arms all n.
void walkAllDue(benchmark::State& state) {
    rt::ScopedManualClock clock(T0);
    velto::EventTimer timer;
    std::int64_t fired = 0;
    for (double o : spread(state.range(0), 10)) {
        timer.addEvent(
            T0 + o, [&fired] { ++fired; }, 10);
    }
    for (auto _ : state) {
        clock.advance(10);
        timer.update();
    }
    benchmark::DoNotOptimize(fired);
    state.SetComplexityN(state.range(0));
}

// n events pending, none due: a walk looks at the first one only.
void walkNothingDue(benchmark::State& state) {
    rt::ScopedManualClock clock(T0);
    velto::EventTimer timer;
    for (double o : spread(state.range(0), 60'000)) {
        timer.addEvent(T0 + 1000 + o, [] {});
    }
    for (auto _ : state) {
        timer.update();
    }
    state.SetComplexityN(state.range(0));
}

// n events pending, PER_TAG of them under each tag: clearing one tag's events (then
// scheduling them again, to keep n) costs the same whatever else is pending.
void clearByTag(benchmark::State& state) {
    rt::ScopedManualClock clock(T0);
    const std::int64_t n = state.range(0);
    auto offsets = spread(n, 60'000);
    std::vector<char> tags(static_cast<std::size_t>(n / PER_TAG));
    velto::EventTimer timer;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        timer.addEvent(
            T0 + offsets[i], [] {}, 0, 0, {}, &tags[i % tags.size()]);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const char* tag = &tags[next];
        next = (next + 1) % tags.size();
        timer.clearEvents(tag);
        for (std::int64_t i = 0; i < PER_TAG; ++i) {
            timer.addEvent(
                T0 + offsets[static_cast<std::size_t>(i)], [] {}, 0, 0, {}, tag);
        }
    }
    benchmark::DoNotOptimize(timer.numEvents());
    state.SetComplexityN(n);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {625, 1250, 2500, 5000, 10'000, 20'000}) {
        b->Arg(n);
    }
    b->Complexity();
}

BENCHMARK(schedule)->Apply(sizes);
BENCHMARK(walkAllDue)->Apply(sizes);
BENCHMARK(walkNothingDue)->Apply(sizes);
BENCHMARK(clearByTag)->Apply(sizes);

const char* curveName(benchmark::BigO o) {
    switch (o) {
        case benchmark::o1:
            return "O(1)";
        case benchmark::oN:
            return "O(n)";
        case benchmark::oNSquared:
            return "O(n^2)";
        case benchmark::oNCubed:
            return "O(n^3)";
        case benchmark::oLogN:
            return "O(log n)";
        case benchmark::oNLogN:
            return "O(n log n)";
        default:
            return "unknown";
    }
}

// The console report, plus one closing line per family naming its fitted curve.
class GrowthReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.report_big_o) {
                fits_[r.run_name.function_name] = r.complexity;
            } else if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                times_[r.run_name.function_name][r.run_name.args].push_back(r.GetAdjustedCPUTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::cout << "\nGrowth with the number of scheduled events:\n";
        for (const auto& [name, fit] : fits_) {
            bool ok = fit == benchmark::o1 || fit == benchmark::oLogN || fit == benchmark::oN ||
                      fit == benchmark::oNLogN;
            std::cout << "  " << name << ": best fit " << curveName(fit)
                      << (ok ? ", no worse than n log n" : ", WORSE than n log n") << "\n";
        }
        std::cout << "\nCost at 20000 over cost at 10000 (CPU time; target at most " << MAX_DOUBLING
                  << ", linear growth is 2.0):\n";
        for (auto& [name, bySize] : times_) {
            auto& small = bySize["10000"];
            auto& large = bySize["20000"];
            if (small.empty() || large.empty()) {
                continue;
            }
            std::vector<double> ratios;
            for (std::size_t i = 0; i < std::min(small.size(), large.size()); ++i) {
                ratios.push_back(large[i] / small[i]);
            }
            std::sort(ratios.begin(), ratios.end());
            double median = ratios[ratios.size() / 2];
            std::cout << "  " << name << ": " << median << " (spread " << ratios.front() << " - "
                      << ratios.back() << ", " << ratios.size()
                      << " runs), target <= " << MAX_DOUBLING
                      << (median <= MAX_DOUBLING ? ", met" : ", MISSED") << "\n";
        }
    }

  private:
    static constexpr double MAX_DOUBLING = 2.2;
    std::map<std::string, benchmark::BigO> fits_;
    std::map<std::string, std::map<std::string, std::vector<double>>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Several runs of each size, interleaved at random, unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=7";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {reps.data(), interleave.data()});
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
