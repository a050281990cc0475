/*
 * Walks the paths in order and tells the observer each step, while ConversionsAhead does the
 * converting. The pages go to it up front and RunDropBatch takes their results back one by one, so
 * the observer is called on the caller's thread alone.
 */
#include "conversion/batch/drop_batch.h"

#include "conversion/batch/conversions_ahead.h"
#include "conversion/html_file_conversion.h"
#include "conversion/report_text.h"

namespace quillet {

bool IsHtmlFileName(std::string_view path) {
  constexpr std::string_view kExtension = ".html";
  // The size test comes first: for a shorter path the subtraction would wrap and substr would
  // throw.
  return path.size() >= kExtension.size() && path.substr(path.size() - kExtension.size()) == kExtension;
}

BatchOutcome RunDropBatch(const std::vector<std::string>& paths, BatchObserver& observer,
                          const BatchOptions& options) {
  BatchOutcome outcome;
  outcome.total = paths.size();
  std::vector<std::string> pages;
  for (const std::string& path : paths) {
    // The loop below repeats this test, which keeps `taken` in step with `pages`: in a.html,
    // b.txt, c.html the last is path 2 but page 1.
    if (IsHtmlFileName(path)) pages.push_back(path);
  }
  ConversionsAhead conversions(std::move(pages), options.format, options.jobs, options.durability);
  observer.Started(outcome.total);
  observer.Appended(FilesToConvertLine(outcome.total));
  std::size_t taken = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    if (IsHtmlFileName(path)) {
      observer.Appended(ConvertingLine(path));
      const ConversionResult result = conversions.Take(taken++);
      if (result.converted) {
        ++outcome.converted;
        observer.Converted(OutputPathFor(path, options.format));
      }
      observer.Appended(result.message + "\n\n");
    } else {
      observer.Appended(NoHtmlFileLine(path));
    }
    observer.Advanced(i + 1);
    // Not asked after the last file, so a batch that gets there keeps its count line.
    if (i + 1 < paths.size() && observer.StopRequested()) {
      outcome.stopped = true;
      return outcome;
    }
  }
  observer.Appended(CountLine(outcome.converted, outcome.total));
  return outcome;
}

}  // namespace quillet
