// Every ringtone driver and type on the 20,000-byte benchmark song, with the
// automatic channel choice: load, prepare, build, choose, write and save.
// Each type reports its median time over five repetitions, and is marked
// failed unless the driver wrote a file that opens with the format's tag.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ringtone_song.h"
#include "convert/ringtone_drivers.h"
#include "core/conversion_services.h"
#include "core/output_formats.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/message_sink.h"

namespace {

struct Case {
    const char* name;
    OutputFormat format;  // its voice count decides the channels kept
    const char* tag;      // the first four bytes of the file written
    int (*convert)(const ConversionRequest&, MidiFileLoader*);
};

// The type's row with another voice count.
OutputFormat WithVoices(int type, int voices) {
    OutputFormat format = FormatOf(type);
    format.voices = voices;
    return format;
}

// Where the song is, and where each driver writes.
const std::filesystem::path& BenchFolder() {
    static const std::filesystem::path dir = [] {
        const auto folder = std::filesystem::temp_directory_path() / "zaw_driver_bench";
        std::filesystem::create_directories(folder);
        const auto song = ringtone_bench::MakeSong();
        std::ofstream((folder / "in.mid").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(song.bytes.data()),
                   static_cast<std::streamsize>(song.bytes.size()));
        platform::SetMessageSink(std::make_shared<platform::RecordingMessageSink>());
        // A warning box pauses half a second on the clock; the fake one
        // keeps that out of the timing.
        platform::SetClock(std::make_shared<platform::FakeClock>());
        InitDefaultSettings();
        AppSettings.RingtoneSizeLimit = 1 << 30;
        return folder;
    }();
    return dir;
}

void BM_Driver(benchmark::State& state, const Case& c) {
    ConversionRequest request{};
    request.format = c.format;
    request.source = (BenchFolder() / "in.mid").string();
    request.target = (BenchFolder() / "out.bin").string();
    request.adjustVoice = 1;
    std::filesystem::remove(request.target);
    int written = 0;
    for (auto _ : state) {
        written = c.convert(request, nullptr);
        benchmark::DoNotOptimize(written);
    }
    char tag[4] = {};
    std::ifstream(request.target, std::ios::binary).read(tag, sizeof tag);
    if (written != 1 || std::string(tag, sizeof tag) != c.tag)
        state.SkipWithError("the driver wrote no file of its format");
}

const Case kCases[] = {
    {"MFi1", FormatOf(9), "melo", ConvertToMfi},
    {"MFi4", FormatOf(3), "melo", ConvertToMfi},
    {"MFi5", FormatOf(13), "melo", ConvertToMfi},
    {"MFi252", FormatOf(11), "melo", ConvertToMfi},
    {"MFi254", FormatOf(5), "cmid", ConvertToMfi},
    {"Multi6", FormatOf(14), "melo", ConvertToMultiMfi},
    {"Multi7", FormatOf(15), "melo", ConvertToMultiMfi},
    {"Multi8", FormatOf(16), "melo", ConvertToMultiMfi},
    {"Multi9", FormatOf(24), "melo", ConvertToMultiMfi},
    {"Multi32", FormatOf(18), "melo", ConvertToMultiMfi},
    {"Smaf16", FormatOf(4), "MMMD", ConvertToSmaf},
    {"Smaf4", FormatOf(7), "MMMD", ConvertToSmaf},
    {"Ma3_32", FormatOf(17), "MMMD", ConvertToSmafMa3},
    {"Ma3_33", FormatOf(19), "MMMD", ConvertToSmafMa3},
    // The sixteen voices of an MFi type, which MFM rows do not count.
    {"Mfm", WithVoices(20, 16), "mfmp", ConvertToMfm},
};

const int kRegistered = [] {
    for (const Case& c : kCases)
        benchmark::RegisterBenchmark((std::string("BM_Driver/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { BM_Driver(s, c); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ComputeStatistics("p50", [](const std::vector<double>& v) {
                std::vector<double> s = v;
                std::sort(s.begin(), s.end());
                return s[s.size() / 2];
            });
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
