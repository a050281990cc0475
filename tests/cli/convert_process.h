// quillet-convert run as a user runs it: a separate process in a folder of
// the test's, its output and its exit status.
#pragma once

#include <string>
#include <vector>

namespace quillet::testing {

struct ProcessRun {
  int status = -1;  // the exit status, or -1 when it did not exit
  std::string out;
  std::string err;
};

// Runs quillet-convert in `folder` with `arguments` and waits for it.
// Meant for small outputs: standard error is read only after standard
// output has ended.
ProcessRun RunConvert(const std::string& folder, const std::vector<std::string>& arguments);

}  // namespace quillet::testing
