/*
 * Converts the pages one after another on the calling thread and passes the report to the observer
 * as it grows.
 */
#include "conversion/drop_batch.h"

#include "conversion/capture_page.h"

namespace quillet {

bool IsHtmlFileName(std::string_view path) {
  constexpr std::string_view kExtension = ".html";
  // ".html" alone passes; anything shorter fails before substr can throw.
  return path.size() >= kExtension.size() && path.substr(path.size() - kExtension.size()) == kExtension;
}

BatchOutcome RunDropBatch(const std::vector<std::string>& paths, BatchObserver& observer) {
  BatchOutcome outcome;
  outcome.total = paths.size();
  observer.Started(outcome.total);
  observer.Appended(std::to_string(outcome.total) + " files to convert...\n\n");
  // Reused for every page, since ConvertHtmlFile clears it on entry.
  std::string message;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    if (IsHtmlFileName(path)) {
      observer.Appended("Converting: " + path + "\n");
      if (ConvertHtmlFile(path, message)) ++outcome.converted;
      observer.Appended(message + "\n\n");
    } else {
      observer.Appended("No html-file: " + path + "\n\n");
    }
    observer.Advanced(i + 1);
  }
  // The total includes failed and skipped files: one page converted, one failed and one text file
  // read "Converted 1 of 3".
  observer.Appended("\n--- Converted " + std::to_string(outcome.converted) + " of " +
                    std::to_string(outcome.total) + " files! ---");
  return outcome;
}

}  // namespace quillet
