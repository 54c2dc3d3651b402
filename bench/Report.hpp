#pragma once
// Runs the registered benchmarks with the console output as usual and keeps
// every repetition's time, so a benchmark can print a ratio of two figures
// measured in the same run. Repetitions of different benchmarks are
// interleaved at random, so a slow spell of the machine hits both sides.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {

class Report {
public:
    explicit Report(std::vector<char*> args) {
        bool interleave = false;
        for (char* a : args) interleave |= std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
        static char flag[] = "--benchmark_enable_random_interleaving=true";
        if (!interleave) args.push_back(flag);
        int argc = static_cast<int>(args.size());
        args.push_back(nullptr);
        benchmark::Initialize(&argc, args.data());
    }

    void run() {
        Capture c(*this);
        benchmark::RunSpecifiedBenchmarks(&c);
        benchmark::Shutdown();
    }

    // The median over repetitions of a benchmark's real time, in its unit.
    double median(const std::string& name) const { return mid(times_, name); }
    // The median of one of its counters.
    double counter(const std::string& name, const std::string& c) const { return mid(counters_, name + "#" + c); }

private:
    using Series = std::map<std::string, std::vector<double>>;

    static double mid(const Series& s, const std::string& key) {
        auto it = s.find(key);
        if (it == s.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    class Capture : public benchmark::ConsoleReporter {
    public:
        explicit Capture(Report& r) : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular), r_(r) {}
        void ReportRuns(const std::vector<Run>& runs) override {
            for (const Run& run : runs) {
                if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
                const std::string& name = run.run_name.function_name;
                r_.times_[name].push_back(run.GetAdjustedRealTime());
                for (const auto& [k, v] : run.counters) r_.counters_[name + "#" + k].push_back(v.value);
            }
            ConsoleReporter::ReportRuns(runs);
        }

    private:
        Report& r_;
    };

    Series times_, counters_;
};

}  // namespace bench
