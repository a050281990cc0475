// The last stage: a batch of dropped files, each taken down the road of
// one file, on several threads where asked (conversions_ahead.h), with
// pages that depend on each other kept in order (batch_places.h).
//
// The report of one batch of dropped files, shared by the window and the
// command line so that both show exactly the same text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/files/durability.h"
#include "conversion/output_format.h"

namespace quillet {

// Receives the batch as it goes: every step appends to the report text and
// then the progress moves on.
class BatchObserver {
 public:
  virtual ~BatchObserver() = default;
  // The batch starts over `total` files: progress runs from 0 to total.
  virtual void Started(std::size_t total) = 0;
  // `text` was appended to the report.
  virtual void Appended(std::string_view text) = 0;
  // `done` files are finished (converted, failed or skipped).
  virtual void Advanced(std::size_t done) = 0;
  // A page converted and `output_path` was written; the Appended call with
  // its message comes next. Only these events, never the report's text,
  // tell which files a batch wrote: a file name can read like any line.
  virtual void Converted(const std::string& output_path) { static_cast<void>(output_path); }
  // Asked once a file is finished, before the next one starts: true ends
  // the batch there, without its count line (the window is closing).
  virtual bool StopRequested() { return false; }
};

struct BatchOutcome {
  std::size_t converted = 0;
  std::size_t total = 0;
  bool stopped = false;  // ended early because the observer asked
};

// True when the last five characters of `path` are exactly ".html".
bool IsHtmlFileName(std::string_view path);

struct BatchOptions {
  OutputFormat format = OutputFormat::Bitmap;
  // Pages converted at once. With more than one, pages are converted ahead
  // of the report on threads of their own; the report, and the order and
  // thread of the observer's calls, stay exactly as with one.
  unsigned jobs = 1;
  // Whether each output reaches the disk before it is reported converted.
  Durability durability = Durability::Synced;
};

// Converts every path whose name ends in ".html", in the given order, and
// reports each step to `observer`. The report reads:
//
//   N files to convert...\n\n
//   Converting: PATH\nMESSAGE\n\n        (for each page)
//   No html-file: PATH\n\n               (for each other file)
//   \n--- Converted K of N files! ---    (no line feed after it)
//
// Every PATH is shown as ReportName shows it (report_text.h), so each file
// takes exactly one line and the report is valid UTF-8.
BatchOutcome RunDropBatch(const std::vector<std::string>& paths,
                          BatchObserver& observer, const BatchOptions& options = {});

}  // namespace quillet
