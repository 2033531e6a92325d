// Ratios to baselines: a benchmark that runs beside its baseline in the same
// run gets, after the usual table, one line "ratio NAME / BASELINE = x.xx"
// (its time over the baseline's; a counter in JSON and CSV, in the display
// and in the --benchmark_out file alike), so that a slowdown shows against
// work the same machine did at the same moment instead of against figures
// from another day.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A benchmark and its baseline, by name without arguments. Each instance
// NAME/ARGS is set against BASELINE/ARGS, or BASELINE alone when no
// baseline instance has the same arguments. A baseline may name one
// instance of the benchmark itself (BM_Effects/0).
struct BaselinePair {
    std::string name;
    std::string baseline;
};

// A report the library writes (the display in the format --benchmark_format
// asks for, or the file --benchmark_out names), with the ratios: in the
// console format as lines after the table; in JSON and CSV as the counter
// "ratio_to_baseline" of each benchmark that has a baseline (those reports
// are held back until every time is known), on its iteration, mean and
// median rows (a spread has no ratio). Times are CPU times per iteration, or
// real (manual) times for benchmarks measured in them; an iteration row, with
// repetitions, stands by the median; a mean row is set against the
// baseline's mean, a median row against its median.
class BaselineRatioReporter : public benchmark::BenchmarkReporter {
public:
    // Around the library's display reporter. The library keeps that one and
    // hands the same to every caller, so it is used, never deleted.
    explicit BaselineRatioReporter(std::initializer_list<BaselinePair> pairs)
        : BaselineRatioReporter(
              std::shared_ptr<benchmark::BenchmarkReporter>(
                  benchmark::CreateDefaultDisplayReporter(), [](benchmark::BenchmarkReporter*) {}),
              pairs) {}
    BaselineRatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner,
                          std::initializer_list<BaselinePair> pairs)
        : BaselineRatioReporter(std::shared_ptr<benchmark::BenchmarkReporter>(std::move(inner)),
                                pairs) {}

    bool ReportContext(const Context& context) override {
        inner_->SetOutputStream(&GetOutputStream());
        inner_->SetErrorStream(&GetErrorStream());
        if (console_) return inner_->ReportContext(context);
        context_.emplace(context);
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        if (console_) inner_->ReportRuns(runs);
        for (const Run& run : runs) {
            if (!console_) held_.push_back(run);
            const std::string kind = KindOf(run);
            if (run.error_occurred || kind == kSpread) continue;
            const std::string name = NameOf(run);
            // Real or manual time where the benchmark is measured in it.
            const double time = run.run_name.time_type.empty() ? run.GetAdjustedCPUTime()
                                                               : run.GetAdjustedRealTime();
            times_[{name, kind}] = time;
            order_.push_back(name);
        }
    }

    void Finalize() override {
        if (console_) {
            inner_->Finalize();
            for (const std::string& name : order_) {
                double ratio = 0;
                std::string base;
                if (!printed_.insert(name).second || !Ratio(name, "", ratio, base)) continue;
                char text[32];
                std::snprintf(text, sizeof text, "%.2f", ratio);
                inner_->GetOutputStream()
                    << "ratio " << name << " / " << base << " = " << text << "\n";
            }
        } else {
            for (Run& run : held_) {
                double ratio = 0;
                std::string base;
                const std::string kind = KindOf(run);
                if (!run.error_occurred && kind != kSpread && Ratio(NameOf(run), kind, ratio, base))
                    run.counters["ratio_to_baseline"] = benchmark::Counter(ratio);
            }
            if (context_) inner_->ReportContext(*context_);
            if (!held_.empty()) inner_->ReportRuns(held_);
            inner_->Finalize();
            held_.clear();
        }
        order_.clear();
    }

private:
    static constexpr const char* kSpread = "-";

    BaselineRatioReporter(std::shared_ptr<benchmark::BenchmarkReporter> inner,
                          std::initializer_list<BaselinePair> pairs)
        : inner_(std::move(inner)),
          console_(dynamic_cast<benchmark::ConsoleReporter*>(inner_.get()) != nullptr),
          pairs_(pairs) {}

    static std::string NameOf(const Run& run) {
        const std::string& args = run.run_name.args;
        return run.run_name.function_name + (args.empty() ? "" : "/" + args);
    }

    // "" for an iteration, "mean" or "median" for those aggregates, kSpread
    // for any other (standard deviation, coefficient of variation).
    static std::string KindOf(const Run& run) {
        if (run.run_type != Run::RT_Aggregate) return "";
        return run.aggregate_name == "mean" || run.aggregate_name == "median" ? run.aggregate_name
                                                                              : kSpread;
    }

    // The time a row of kind stands by: an iteration's is the median, once
    // there is one.
    const double* TimeOf(const std::string& name, const std::string& kind) const {
        auto it = kind.empty() ? times_.find({name, "median"}) : times_.end();
        if (it == times_.end()) it = times_.find({name, kind});
        return it == times_.end() ? nullptr : &it->second;
    }

    // The benchmark's time over its baseline's; false without a baseline.
    bool Ratio(const std::string& name, const std::string& kind, double& ratio,
               std::string& baseName) const {
        for (const BaselinePair& pair : pairs_) {
            const std::size_t n = pair.name.size();
            if (name.compare(0, n, pair.name) != 0 || (name.size() > n && name[n] != '/')) continue;
            baseName = pair.baseline + name.substr(n);
            const double* base = TimeOf(baseName, kind);
            if (!base) base = TimeOf(baseName = pair.baseline, kind);
            const double* self = TimeOf(name, kind);
            if (!base || !self || baseName == name || *base <= 0) continue;
            ratio = *self / *base;
            return true;
        }
        return false;
    }

    std::shared_ptr<benchmark::BenchmarkReporter> inner_;  // the library's, for the format
    bool console_;
    std::vector<BaselinePair> pairs_;
    std::map<std::pair<std::string, std::string>, double> times_;  // (name, kind) -> time
    std::vector<std::string> order_;  // names as they ran
    std::set<std::string> printed_;
    std::optional<Context> context_;
    std::vector<Run> held_;
};

// The value of the flag --NAME=VALUE as the library reads it: the last on
// the command line, else the environment variable NAME in capitals, else
// fallback. Read before Initialize takes the flags out of argv.
inline std::string BenchmarkFlag(int argc, char** argv, const std::string& name,
                                 const std::string& fallback) {
    std::string value = fallback;
    std::string env = name;
    for (char& c : env)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (const char* set = std::getenv(env.c_str())) value = set;
    const std::string prefix = "--" + name;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == prefix) value = "true";  // a bool flag given alone
        if (arg.rfind(prefix + "=", 0) == 0) value = arg.substr(prefix.size() + 1);
    }
    return value;
}

// The library's reporter for the file --benchmark_out names, in the format
// --benchmark_out_format asks for; none without a file or for a format the
// library refuses itself.
inline std::unique_ptr<benchmark::BenchmarkReporter> OutFileReporter(int argc, char** argv) {
    if (BenchmarkFlag(argc, argv, "benchmark_out", "").empty()) return nullptr;
    const std::string format = BenchmarkFlag(argc, argv, "benchmark_out_format", "json");
    if (format == "json") return std::make_unique<benchmark::JSONReporter>();
    if (format == "csv") {
        // The library marks its CSV reporter deprecated yet still writes CSV
        // for this flag; the file gets the same reporter, with the ratios.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        return std::make_unique<benchmark::CSVReporter>();
#pragma GCC diagnostic pop
    }
    if (format != "console") return nullptr;
    const std::string tabular = BenchmarkFlag(argc, argv, "benchmark_counters_tabular", "false");
    const bool table =
        tabular == "true" || tabular == "1" || tabular == "yes" || tabular == "t" || tabular == "y";
    return std::make_unique<benchmark::ConsoleReporter>(
        table ? benchmark::ConsoleReporter::OO_Tabular : benchmark::ConsoleReporter::OO_None);
}

// What BENCHMARK_MAIN does, with the ratios on the display and in the file
// --benchmark_out names.
inline int RunWithBaselineRatios(int argc, char** argv, std::initializer_list<BaselinePair> pairs) {
    std::unique_ptr<benchmark::BenchmarkReporter> fileInner = OutFileReporter(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BaselineRatioReporter display(pairs);
    if (fileInner) {
        BaselineRatioReporter file(std::move(fileInner), pairs);
        benchmark::RunSpecifiedBenchmarks(&display, &file);
    } else {
        benchmark::RunSpecifiedBenchmarks(&display);
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
