// quillet-convert: converts the capture pages named on the command line and
// prints the same report the window shows for a drop of those files.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace quillet {

enum ExitStatus : int {
  kAllConverted = 0,
  kSomeNotConverted = 1,
  kUsageError = 2,
};

// `arguments` excludes the program name. The report goes to `out`, usage
// errors to `err`.
int RunConvertCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace quillet
