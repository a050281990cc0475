#include "cli/convert_command.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <thread>

#include "cli/process_setup.h"
#include "conversion/batch/drop_batch.h"

namespace quillet {

namespace {

constexpr const char* kUsage =
    "Usage: quillet-convert [OPTION]... [--] FILE...\n"
    "Converts capture pages (NAME.html) into 24-bit bitmaps (NAME.bmp) beside them,\n"
    "in the order given, and reports each file. Files not named *.html are skipped.\n"
    "\n"
    "      --png      write NAME.png, a PNG of the picture, instead of NAME.bmp\n"
    "      --unpadded write the bitmap of older tools: every pixel byte of the page,\n"
    "                 rows not padded to four bytes\n"
    "  -j, --jobs N   convert N files at once (default: the number of cores);\n"
    "                 the report is the same, in the order given\n"
    "      --no-sync  for scratch space: report a file converted without waiting\n"
    "                 until it is on the disk; a power cut may then leave it\n"
    "                 empty or lost, and an older file replaced by an empty one\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end of options: every later argument is a file\n"
    "\n"
    "Exit status: 0 when every file converted, 1 when any was skipped or failed,\n"
    "2 for a usage error.\n";

// Prints the report as the batch goes, one file at a time, so a long batch
// shows its progress; the lines of one file go out together. A report that
// cannot be written (a full disk, a reader gone) is not written further,
// but every file is still converted: a conversion is never cut in half for
// it.
class PrintingObserver : public BatchObserver {
 public:
  explicit PrintingObserver(std::FILE* out) : out_(out) {}
  void Started(std::size_t) override {}
  void Appended(std::string_view text) override { Print(text); }
  void Advanced(std::size_t) override { Flush(); }

  void Print(std::string_view text) {
    if (error_ != 0) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) error_ = errno != 0 ? errno : EIO;
  }
  void Flush() {
    if (error_ != 0) return;
    errno = 0;
    if (std::fflush(out_) != 0) error_ = errno != 0 ? errno : EIO;
  }
  // The reason the report could not be written, or 0.
  int error() const { return error_; }

 private:
  std::FILE* out_;
  int error_ = 0;
};

// More threads than this would only cost memory: conversions wait for the
// disk long before.
constexpr unsigned kMostJobs = 1024;

unsigned CoreCount() { return std::max(1u, std::thread::hardware_concurrency()); }

struct CommandLine {
  std::vector<std::string> files;
  BatchOptions batch{OutputFormat::Bitmap, CoreCount()};
  bool help = false;
  bool version = false;
  std::string error;
};

// Reads the N of -j N into `jobs`. Returns the usage error, or an empty
// text when N is a number of jobs.
std::string ReadJobs(std::string_view text, unsigned& jobs) {
  unsigned value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size() || value < 1 || value > kMostJobs) {
    return "the number of jobs must be a whole number from 1 to " + std::to_string(kMostJobs) + ", not '" +
           std::string(text) + "'";
  }
  jobs = value;
  return {};
}

// Reads --png or --unpadded into `format`; they exclude each other. Returns
// the usage error, or an empty text.
std::string ChooseFormat(const std::string& option, OutputFormat& format) {
  const OutputFormat chosen = option == "--png" ? OutputFormat::Png : OutputFormat::UnpaddedBitmap;
  if (format != OutputFormat::Bitmap && format != chosen) return "options '--png' and '--unpadded' exclude each other";
  format = chosen;
  return {};
}

CommandLine Parse(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
    const std::string& argument = arguments[i];
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      line.files.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "-h" || argument == "--help") {
      line.help = true;
    } else if (argument == "-V" || argument == "--version") {
      line.version = true;
    } else if (argument == "--no-sync") {
      line.batch.durability = Durability::Unsynced;
    } else if (argument == "--png" || argument == "--unpadded") {
      line.error = ChooseFormat(argument, line.batch.format);
    } else if (argument == "-j" || argument == "--jobs") {
      if (i + 1 == arguments.size()) {
        line.error = "option '" + argument + "' needs a number of jobs";
      } else {
        line.error = ReadJobs(arguments[++i], line.batch.jobs);
      }
    } else if (argument.starts_with("--jobs=")) {
      line.error = ReadJobs(std::string_view(argument).substr(7), line.batch.jobs);
    } else if (argument.starts_with("-j")) {
      line.error = ReadJobs(std::string_view(argument).substr(2), line.batch.jobs);
    } else {
      line.error = "unknown option '" + argument + "'";
    }
  }
  if (line.error.empty() && line.files.empty() && !line.help && !line.version) line.error = "no file given";
  return line;
}

}  // namespace

int RunConvertCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  const CommandLine line = Parse(arguments);
  if (!line.error.empty()) {
    std::fprintf(err, "quillet-convert: %s\n%s", line.error.c_str(), kUsage);
    return kUsageError;
  }
  if (line.help) {
    std::fputs(kUsage, out);
    return kAllConverted;
  }
  if (line.version) {
    std::fputs("quillet-convert " QUILLET_VERSION "\n", out);
    return kAllConverted;
  }
  BatchOptions batch = line.batch;
  batch.jobs = std::min(batch.jobs, JobsTheOpenFileLimitAllows());
  PrintingObserver observer(out);
  const BatchOutcome outcome = RunDropBatch(line.files, observer, batch);
  observer.Print("\n");
  observer.Flush();
  if (observer.error() != 0) {
    std::fprintf(err, "quillet-convert: couldn't write the report: %s\n", std::strerror(observer.error()));
    return kSomeNotConverted;
  }
  return outcome.converted == outcome.total ? kAllConverted : kSomeNotConverted;
}

}  // namespace quillet
