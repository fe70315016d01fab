// Nanoseconds per price: a month value's text read and its price text made
// (ParseIntegerText, then PriceText), as the run does for every issue month,
// over month values like those of a real file; beside it the road through
// the double (ComputePrice, then FormatPrice) that PriceText mostly skips.
// Ends with one summary line that bench/run.sh shows.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "SyntheticValueFile.h"
#include "conversion/IntegerText.h"
#include "conversion/Price.h"

namespace marrowick::bench {
namespace {

constexpr std::size_t kValueCount = 4096;  // a power of two, cycled through with a mask
constexpr const char* kHeadline = "BM_PriceText/base_unit_100";

const std::vector<std::string>& MonthValues() {
    static const std::vector<std::string> values = SyntheticMonthValues(kValueCount);
    return values;
}

void BM_PriceText(benchmark::State& state, std::string_view baseUnitText) {
    const std::vector<std::string>& values = MonthValues();
    const std::int32_t baseUnit = ParseIntegerText(baseUnitText);
    PriceTextBuffer buffer;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string_view text = PriceText(baseUnit, ParseIntegerText(values[next]), buffer);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
        next = (next + 1) & (kValueCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ComputeAndFormatPrice(benchmark::State& state, std::string_view baseUnit) {
    const std::vector<std::string>& values = MonthValues();
    std::size_t next = 0;
    for (auto _ : state) {
        const double price = ComputePrice(baseUnit, values[next]);
        std::string text = FormatPrice(price);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
        next = (next + 1) & (kValueCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ComputePrice(benchmark::State& state, std::string_view baseUnit) {
    const std::vector<std::string>& values = MonthValues();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputePrice(baseUnit, values[next]));
        next = (next + 1) & (kValueCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FormatPrice(benchmark::State& state, std::string_view baseUnit) {
    std::vector<double> prices;
    prices.reserve(kValueCount);
    for (const std::string& value : MonthValues()) prices.push_back(ComputePrice(baseUnit, value));
    std::size_t next = 0;
    for (auto _ : state) {
        std::string text = FormatPrice(prices[next]);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
        next = (next + 1) & (kValueCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// Base unit 100 is the box's default and gives exact quotients; 3 gives
// quotients that need every rounding step.
BENCHMARK_CAPTURE(BM_PriceText, base_unit_100, "100")->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK_CAPTURE(BM_PriceText, base_unit_3, "3");
BENCHMARK_CAPTURE(BM_ComputeAndFormatPrice, base_unit_100, "100");
BENCHMARK_CAPTURE(BM_ComputeAndFormatPrice, base_unit_3, "3");
BENCHMARK_CAPTURE(BM_ComputePrice, base_unit_100, "100");
BENCHMARK_CAPTURE(BM_ComputePrice, base_unit_3, "3");
BENCHMARK_CAPTURE(BM_FormatPrice, base_unit_100, "100");
BENCHMARK_CAPTURE(BM_FormatPrice, base_unit_3, "3");

// The console table as usual, keeping the headline's median for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // A plain table: the output usually goes through a pipe into a log.
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_name.function_name != kHeadline || run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                headlineNs_ = run.GetAdjustedCPUTime();
                fromMedian_ = true;
            } else if (run.run_type == Run::RT_Iteration && !fromMedian_) {
                headlineNs_ = run.GetAdjustedCPUTime();
            }
        }
    }
    double HeadlineNs() const { return headlineNs_; }
    bool FromMedian() const { return fromMedian_; }

  private:
    double headlineNs_ = -1;
    bool fromMedian_ = false;
};

}  // namespace
}  // namespace marrowick::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    marrowick::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.HeadlineNs() >= 0) {
        std::cout << "ns per price (ParseIntegerText + PriceText, base unit 100): " << std::fixed
                  << std::setprecision(1) << reporter.HeadlineNs()
                  << (reporter.FromMedian() ? " (processor time, median of 5)"
                                            : " (processor time)")
                  << "\n";
    }
    return 0;
}
