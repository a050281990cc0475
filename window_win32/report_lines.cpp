/*
 * Cuts report text into runs of whole lines in one pass, opening a run where the failure state
 * changes and setting its text once its end is known.
 */
#include "window_win32/report_lines.h"

#include "conversion/report_text.h"

namespace quillet {

std::vector<LogRun> SplitIntoRuns(std::string_view text) {
  std::vector<LogRun> runs;
  std::size_t run_start = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    const std::string_view line = text.substr(start, end - start);
    // An empty line shows no colour: it goes with the run before it.
    const bool blank = line == "\n";
    const bool failure = IsFailureLine(line);
    if (runs.empty() || (!blank && runs.back().failure != failure)) {
      if (!runs.empty()) runs.back().text = text.substr(run_start, start - run_start);
      // The text stays empty until then; the views point into the caller's buffer, which must
      // outlive the runs.
      runs.push_back({{}, failure});
      run_start = start;
    }
    start = end;
  }
  if (!runs.empty()) runs.back().text = text.substr(run_start);
  return runs;
}

}  // namespace quillet
