// The report as the log box shows it: split at line ends, each line told
// apart by the text the batch starts it with. A file name never starts a
// line of its own (the report shows every line break in a name escaped),
// so a line's beginning is always the batch's own text.
#pragma once

#include <string_view>
#include <vector>

namespace quillet {

// A stretch of report text whose lines are all failures or all not.
struct LogRun {
  std::string_view text;
  bool failure = false;
};

// `text`, which starts at the beginning of a line, cut into runs of whole
// lines (the last may lack its line feed), every line of a run of the same
// kind.
std::vector<LogRun> SplitIntoRuns(std::string_view text);

}  // namespace quillet
