#include "cli/convert_command.h"

#include <string_view>

#include "conversion/drop_batch.h"

namespace quillet {

namespace {

constexpr const char* kUsage =
    "Usage: quillet-convert [OPTION]... [--] FILE...\n"
    "Converts capture pages (NAME.html) into 24-bit bitmaps (NAME.bmp) beside them,\n"
    "in the order given, and reports each file. Files not named *.html are skipped.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end of options: every later argument is a file\n"
    "\n"
    "Exit status: 0 when every file converted, 1 when any was skipped or failed,\n"
    "2 for a usage error.\n";

// Prints the report as the batch goes, so a long batch shows its progress.
class PrintingObserver : public BatchObserver {
 public:
  explicit PrintingObserver(std::FILE* out) : out_(out) {}
  void Started(std::size_t) override {}
  void Appended(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
  }
  void Advanced(std::size_t) override {}

 private:
  std::FILE* out_;
};

struct CommandLine {
  std::vector<std::string> files;
  bool help = false;
  bool version = false;
  std::string error;
};

CommandLine Parse(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      line.files.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "-h" || argument == "--help") {
      line.help = true;
    } else if (argument == "-V" || argument == "--version") {
      line.version = true;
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
  PrintingObserver observer(out);
  const BatchOutcome outcome = RunDropBatch(line.files, observer);
  std::fputs("\n", out);
  std::fflush(out);
  return outcome.converted == outcome.total ? kAllConverted : kSomeNotConverted;
}

}  // namespace quillet
