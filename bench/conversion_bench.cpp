// Conversion speed per colour mode, packed and unpacked, in memory: MB/s of
// page text, and the ratios to a floor pass that only finds the line feeds
// of the same bytes (and to std::count of them), and to the straightforward
// stream-based converter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "bench/page_maker.h"
#include "tests/support/page_model.h"
#include "conversion/page/line_blocks.h"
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

// std::popcount is one instruction on processors that have it and a
// library call on the others: the floor is built for both, and the loader
// picks the one the processor runs.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define COUNTS_BITS __attribute__((target_clones("popcnt", "default")))
#else
#define COUNTS_BITS
#endif

// Counts line feeds 64 bytes at a time, the way the reader finds them.
COUNTS_BITS std::size_t CountLineFeeds(const std::string& text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t feeds = 0;
  std::size_t at = 0;
  for (; at + quillet::kBlockBytes <= text.size(); at += quillet::kBlockBytes) {
    feeds += static_cast<std::size_t>(std::popcount(quillet::MatchMask(bytes + at, '\n')));
  }
  return feeds + static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), '\n'));
}

// Finds every line feed and does nothing else: no converter can beat it.
void Floor(benchmark::State& state, int mode, bool packed) {
  const std::string& text = Page(mode, packed);
  for (auto _ : state) benchmark::DoNotOptimize(CountLineFeeds(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// std::count of the line feeds, the floor the first figures were taken
// against: the compiler makes it a loop over single bytes, so it is kept
// beside the real floor only to compare with them.
void CountLoop(benchmark::State& state, int mode, bool packed) {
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
    std::printf("\n%-10s %-8s %9s %10s %12s %12s %12s\n", "mode", "packing", "page MB", "MB/s", "x floor",
                "x std::count", "x faster than");
    std::printf("%-10s %-8s %9s %10s %12s %12s %12s\n", "", "", "", "", "time", "time", "stream impl.");
    for (int mode = 0; mode < 5; ++mode) {
      for (bool packed : {false, true}) {
        const std::string suffix = std::string(kModeNames[mode]) + (packed ? "/packed" : "/unpacked");
        if (!Measured("Converter/" + suffix) || !Measured("Floor/" + suffix) || !Measured("CountLoop/" + suffix) ||
            !Measured("Baseline/" + suffix)) {
          continue;  // left out by --benchmark_filter
        }
        const double megabytes = Page(mode, packed).size() / 1e6;
        const double converter = seconds_.at("Converter/" + suffix);
        std::printf("%-10s %-8s %9.1f %10.0f %12.2f %12.2f %12.1f\n", kModeNames[mode],
                    packed ? "packed" : "unpacked", megabytes, megabytes / converter,
                    converter / seconds_.at("Floor/" + suffix), converter / seconds_.at("CountLoop/" + suffix),
                    seconds_.at("Baseline/" + suffix) / converter);
      }
    }
  }

 private:
  bool Measured(const std::string& name) const { return seconds_.contains(name); }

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
      benchmark::RegisterBenchmark(("CountLoop/" + suffix).c_str(), CountLoop, mode, packed)
          ->Unit(benchmark::kMillisecond);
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
