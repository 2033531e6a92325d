// The ratios to baselines reach the file --benchmark_out names as well as
// the display, on the rows a time stands for and on no spread.
#include "bench/baseline_ratio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// Manual times in milliseconds: the baseline takes 2 each repetition, the
// work 1, 1 and 4 (a mean of 2, a median of 1).
void BM_Base(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(0.002);
}
void BM_Work(benchmark::State& state) {
    static int repetition = 0;
    for (auto _ : state)
        state.SetIterationTime(++repetition % 3 == 0 ? 0.004 : 0.001);
}
BENCHMARK(BM_Base)->UseManualTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Work)->UseManualTime()->Iterations(1)->Repetitions(3);

TEST(BaselineRatio, TheOutputFileCarriesTheRatiosOfTimesNotOfSpreads) {
    const std::string out = testing_support::ScratchDir() + "/out.json";
    std::string flags[] = {"bench", "--benchmark_out=" + out, "--benchmark_format=json"};
    char* argv[] = {flags[0].data(), flags[1].data(), flags[2].data()};
    ASSERT_EQ(bench::RunWithBaselineRatios(3, argv, {{"BM_Work", "BM_Base"}}), 0);
    // Each row of the file as its name's ending and its ratio, if any.
    const std::string json = testing_support::ReadFileText(out);
    std::vector<std::string> rows;
    for (std::size_t at = json.find("\"name\": \""); at != std::string::npos;
         at = json.find("\"name\": \"", at + 1)) {
        const std::string object = json.substr(at, json.find('}', at) - at);
        std::string row = object.substr(9, object.find('"', 9) - 9);
        row = row.substr(0, 7) + row.substr(row.find("manual_time") + 11);
        const std::size_t ratio = object.find("\"ratio_to_baseline\": ");
        if (ratio != std::string::npos)
            row += " " + std::to_string(std::strtod(&object[ratio + 21], nullptr));
        rows.push_back(row);
    }
    const std::vector<std::string> expected = {
        "BM_Base", "BM_Base", "BM_Base", "BM_Base_mean", "BM_Base_median", "BM_Base_stddev",
        "BM_Base_cv", "BM_Work 0.500000", "BM_Work 0.500000", "BM_Work 0.500000",
        "BM_Work_mean 1.000000", "BM_Work_median 0.500000", "BM_Work_stddev", "BM_Work_cv"};
    EXPECT_EQ(rows, expected);
}

}  // namespace
