/*
 * Runs two benchmarks over the same pair of extracts, one MP3 and one M4A. The first drives the
 * client's path by hand on the benchmark's own thread: the loader requests the file, pumping the
 * transport moves the bytes, polling the loader advances the load, and the mixer is called as an
 * audio device would call it. The second leaves out network and mixer and feeds a decoder
 * directly. Both put their result in a counter beside its target, and a missed target fails
 * nothing.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "music/SoundLoader.h"
#include "platform/core/Clock.h"
#include "platform/net/CurlTransport.h"
#include "platform/sound/SoundManager.h"
#include "platform/sound/StreamDecoder.h"
#include "support/LoopbackHttpServer.h"
#include "utils/Updater.h"

namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives an empty string and raises no error here.
std::string readFile(const std::string& name) {
    std::ifstream in(std::string(VELTO_DATA_DIR) + "/extracts/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Takes a copy because it sorts. With an even count the upper of the two middle values wins: 1, 2,
// 3, 4 gives v[2], which is 3.
double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// From the request to load an extract to its first audible sample out of the mixer, over a
// loopback HTTP server that sends it in pieces of 4 KB: the wait a player has before the
// music of a question starts. Target: a median under 150 ms.
void PlayToFirstAudibleSample(benchmark::State& state, const char* file) {
    std::string body = readFile(file);
    testsupport::LoopbackHttpServer peer;
    peer.server.Get(R"(/extract/.+)", [&body](const httplib::Request&, httplib::Response& res) {
        // The provider is called again with a growing offset until the whole size is sent: 10000
        // bytes go out as 4096, 4096 and 1808. It holds the body by reference, which works because
        // the body is declared before the server and so outlives it.
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [&body](std::size_t offset, std::size_t, httplib::DataSink& s) {
                                     std::size_t n =
                                         std::min<std::size_t>(4096, body.size() - offset);
                                     return s.write(body.data() + offset, n);
                                 });
    });
    peer.start();
    rt::CurlTransport transport;
    rt::HttpTransport::install(&transport);
    rt::SoundManager::resetShared();
    std::vector<double> times;
    std::vector<float> out(512 * 2);
    for (auto _ : state) {
        auto start = Clock::now();
        velto::SoundLoader::load(peer.url("/extract/") + file, "bench");
        rt::SoundInstance voice;
        bool heard = false;
        // Ends a run that never becomes audible after 5 s, so a broken load cannot hang the
        // benchmark.
        while (!heard && Clock::now() - start < std::chrono::seconds(5)) {
            transport.pump(1);
            velto::SoundLoader::poll();
            auto& sounds = rt::SoundManager::shared();
            // Playback starts once, on the first turn that finds the sound registered; later turns
            // only mix.
            if (!voice && sounds.has("bench")) {
                voice = sounds.play("bench");
            }
            if (voice) {
                sounds.mixer().mix(out.data(), 512);
                // The threshold keeps silence at the head of an extract from counting as heard;
                // the absolute value lets a negative swing count too.
                heard = std::any_of(out.begin(), out.end(),
                                    [](float v) { return std::fabs(v) > 1.0f / 1024; });
            }
        }
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(ms / 1000);
        // A run that was never heard counts as 1e9, not as its 5 s. Of 15 runs the median is the
        // eighth, so up to seven failures leave it a real time and eight make it 1e9.
        times.push_back(heard ? ms : 1e9);
        voice.stop();
        // Without this clearing the next iteration would find "bench" already registered and
        // measure no load at all.
        velto::SoundLoader::reset();
        rt::SoundManager::shared().remove("bench");
    }
    state.counters["median_ms"] = median(times);
    state.counters["target_ms"] = 150;
    // The transport is a local variable, so it must be uninstalled before it goes out of scope.
    rt::HttpTransport::install(nullptr);
    rt::SoundManager::resetShared();
}

// Decoding cost: milliseconds of one core per second of audio, the whole file handed over at
// once to the decoding thread. Target: under 10 ms per second of audio (1% of a core).
void DecodeCostPerSecondOfAudio(benchmark::State& state, const char* file,
                                rt::StreamDecoder::Format format) {
    std::string body = readFile(file);
    double audioSeconds = 0, spentMs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        rt::StreamDecoder decoder(format);
        decoder.feed(body);
        // The end of input has to be marked before the wait, since the decoder cannot otherwise
        // know that no more data follows.
        decoder.end();
        decoder.waitIdle(10000);
        spentMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        audioSeconds += decoder.sound()->durationMs() / 1000;
        if (!decoder.sound()->error().empty()) {
            state.SkipWithError(decoder.sound()->error().c_str());
            break;
        }
    }
    // Divides totals rather than averaging ratios: 600 ms spent on 90 s of audio gives about 6.7.
    // The test avoids dividing by zero when nothing was decoded.
    state.counters["ms_per_audio_s"] = audioSeconds > 0 ? spentMs / audioSeconds : 0;
    state.counters["target_ms"] = 10;
}

// Manual time leaves the stopping and clearing at the end of each iteration out of the result.
BENCHMARK_CAPTURE(PlayToFirstAudibleSample, mp3, "9002.mp3")
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlayToFirstAudibleSample, m4a, "9001.m4a")
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
// Real time is needed because the work happens on the decoder's thread, which the CPU time of the
// benchmark's thread would miss.
BENCHMARK_CAPTURE(DecodeCostPerSecondOfAudio, mp3, "9002.mp3", rt::StreamDecoder::Format::MP3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DecodeCostPerSecondOfAudio, m4a, "9001.m4a", rt::StreamDecoder::Format::M4A)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
