// Conversion speed per colour mode, packed and unpacked, in memory: MB/s of
// page text per second of CPU time (and of wall time, which a busy machine
// lowers), and the ratios of CPU time to a floor pass that only finds the
// line feeds of the same bytes, to the floor that reads the page once and
// writes the bitmap once (memory_floor.h), and to the straightforward
// stream-based converter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/memory_floor.h"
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

// Counts the bytes, and takes the bitmap's header, written last, in place
// of the first ones.
class Discard : public quillet::RewritableOutput {
 public:
  bool Store(std::span<const std::uint8_t> bytes) override {
    stored += bytes.size();
    return true;
  }
  bool Rewrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    return offset + bytes.size() <= stored;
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

// Reads the page once and writes its bitmap once: the least memory any
// converter moves.
void ReadWriteFloor(benchmark::State& state, int mode, bool packed) {
  const std::string& text = Page(mode, packed);
  const auto page = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::vector<std::uint8_t> bitmap(quillet::bench::BitmapBytes(kWidth, kHeight));
  for (auto _ : state) {
    benchmark::DoNotOptimize(quillet::bench::ReadOnceWriteOnce(page, bitmap));
    benchmark::ClobberMemory();
  }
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

// Keeps each run's CPU and wall time per iteration, for the summary table,
// and shows only the statistics of each benchmark's repetitions. Run with
// repetitions in random interleaving, every benchmark's runs are spread
// over the same stretch of time as those it is compared with: a burst of
// load slows some of each, not all of one. The table takes the medians.
// Ratios are of CPU time: a busy machine stretches wall time unevenly
// between the runs that are compared, CPU time much less.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median" || run.aggregate_name == "cv") shown.push_back(run);
        continue;
      }
      seconds_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime() / 1e3);
      wall_seconds_[run.run_name.function_name].push_back(run.GetAdjustedRealTime() / 1e3);
      // Without repetitions there are no statistics: the run itself is shown.
      if (run.repetitions <= 1) shown.push_back(run);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }
  void PrintSummary() const {
    std::printf("\n%-10s %-8s %9s %10s %10s %12s %12s %12s\n", "mode", "packing", "page MB", "MB/s CPU",
                "MB/s wall", "x floor", "x read once", "x faster than");
    std::printf("%-10s %-8s %9s %10s %10s %12s %12s %12s\n", "", "", "", "", "", "(line feeds)", "write once",
                "stream impl.");
    for (int mode = 0; mode < 5; ++mode) {
      for (bool packed : {false, true}) {
        const std::string suffix = std::string(kModeNames[mode]) + (packed ? "/packed" : "/unpacked");
        if (!Measured("Converter/" + suffix) || !Measured("Floor/" + suffix) || !Measured("ReadWriteFloor/" + suffix) ||
            !Measured("Baseline/" + suffix)) {
          continue;  // left out by --benchmark_filter
        }
        const double megabytes = Page(mode, packed).size() / 1e6;
        const double converter = Median(seconds_, "Converter/" + suffix);
        std::printf("%-10s %-8s %9.1f %10.0f %10.0f %12.2f %12.2f %12.1f\n", kModeNames[mode],
                    packed ? "packed" : "unpacked", megabytes, megabytes / converter,
                    megabytes / Median(wall_seconds_, "Converter/" + suffix),
                    converter / Median(seconds_, "Floor/" + suffix),
                    converter / Median(seconds_, "ReadWriteFloor/" + suffix),
                    Median(seconds_, "Baseline/" + suffix) / converter);
      }
    }
  }

 private:
  using Times = std::map<std::string, std::vector<double>>;

  bool Measured(const std::string& name) const { return seconds_.contains(name); }
  static double Median(const Times& times, const std::string& name) {
    std::vector<double> sorted = times.at(name);
    std::sort(sorted.begin(), sorted.end());
    const std::size_t half = sorted.size() / 2;
    return sorted.size() % 2 != 0 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
  }

  Times seconds_;
  Times wall_seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  for (int mode = 0; mode < 5; ++mode) {
    for (bool packed : {false, true}) {
      const std::string suffix = std::string(kModeNames[mode]) + (packed ? "/packed" : "/unpacked");
      benchmark::RegisterBenchmark(("Converter/" + suffix).c_str(), Converter, mode, packed)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Floor/" + suffix).c_str(), Floor, mode, packed)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("ReadWriteFloor/" + suffix).c_str(), ReadWriteFloor, mode, packed)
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
