// Conversion speed per colour mode, packed and unpacked, in memory: MB/s of
// page text, and the ratios to a floor pass that only finds the line feeds
// of the same bytes and to the straightforward stream-based converter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "bench/page_maker.h"
#include "tests/support/page_model.h"
#include "conversion/page_conversion.h"

namespace {

using quillet::ColourMode;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

const char* const kModeNames[] = {"Direct", "Chroma420", "Grey8", "Grey4", "Grey2"};

const std::string& Page(int mode, bool packed) {
  static std::map<std::pair<int, bool>, std::string> pages;
  auto [entry, made] = pages.try_emplace({mode, packed});
  if (made) entry->second = quillet::bench::CapturePage(static_cast<ColourMode>(mode), packed, kWidth, kHeight);
  return entry->second;
}

class Discard : public quillet::ByteOutput {
 public:
  bool Store(std::span<const std::uint8_t> bytes) override {
    stored += bytes.size();
    return true;
  }
  std::size_t stored = 0;
};

void Converter(benchmark::State& state, int mode, bool packed) {
  const std::string& text = Page(mode, packed);
  for (auto _ : state) {
    quillet::MemoryPage page(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    Discard output;
    benchmark::DoNotOptimize(quillet::ConvertPage(page, output));
    benchmark::DoNotOptimize(output.stored);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Finds every line feed and does nothing else: no converter can beat it.
void Floor(benchmark::State& state, int mode, bool packed) {
  const std::string& text = Page(mode, packed);
  for (auto _ : state) benchmark::DoNotOptimize(std::count(text.begin(), text.end(), '\n'));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void Baseline(benchmark::State& state, int mode, bool packed) {
  const std::string& text = Page(mode, packed);
  for (auto _ : state) {
    std::istringstream stream(text);
    benchmark::DoNotOptimize(quillet::model::ConvertStream(stream));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Keeps each run's time per iteration, for the summary table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) seconds_[run.run_name.function_name] = run.GetAdjustedRealTime() / 1e3;
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintSummary() const {
    std::printf("\n%-10s %-8s %9s %10s %14s %12s\n", "mode", "packing", "page MB", "MB/s", "x floor time",
                "x faster than");
    std::printf("%-10s %-8s %9s %10s %14s %12s\n", "", "", "", "", "", "stream impl.");
    for (int mode = 0; mode < 5; ++mode) {
      for (bool packed : {false, true}) {
        const std::string suffix = std::string(kModeNames[mode]) + (packed ? "/packed" : "/unpacked");
        if (!seconds_.contains("Converter/" + suffix) || !seconds_.contains("Floor/" + suffix) ||
            !seconds_.contains("Baseline/" + suffix)) {
          continue;  // left out by --benchmark_filter
        }
        const double megabytes = Page(mode, packed).size() / 1e6;
        const double converter = seconds_.at("Converter/" + suffix);
        std::printf("%-10s %-8s %9.1f %10.0f %14.2f %12.1f\n", kModeNames[mode], packed ? "packed" : "unpacked",
                    megabytes, megabytes / converter, converter / seconds_.at("Floor/" + suffix),
                    seconds_.at("Baseline/" + suffix) / converter);
      }
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  for (int mode = 0; mode < 5; ++mode) {
    for (bool packed : {false, true}) {
      const std::string suffix = std::string(kModeNames[mode]) + (packed ? "/packed" : "/unpacked");
      benchmark::RegisterBenchmark(("Converter/" + suffix).c_str(), Converter, mode, packed)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Floor/" + suffix).c_str(), Floor, mode, packed)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Baseline/" + suffix).c_str(), Baseline, mode, packed)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(2);
    }
  }
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
