// quillet-convert run as a user runs it: a separate process in a folder of
// the test's, its output and its exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quillet::testing {

struct ProcessRun {
  int status = -1;  // the exit status, or -1 when it did not exit
  std::string out;
  std::string err;
};

// Runs quillet-convert in `folder` with `arguments` and waits for it.
// `prepare` runs in the child just before quillet-convert starts, with
// standard output and error already on their pipes: to close one, to set
// a limit. Meant for small outputs: standard error is read only after
// standard output has ended.
ProcessRun RunConvert(const std::string& folder, const std::vector<std::string>& arguments,
                      const std::function<void()>& prepare = {});

// quillet-convert started in `folder`, its output going nowhere, and left
// to run until the test ends it.
class RunningConvert {
 public:
  RunningConvert(const std::string& folder, const std::vector<std::string>& arguments);
  // Ends it with SIGKILL when it still runs.
  ~RunningConvert();
  RunningConvert(const RunningConvert&) = delete;
  RunningConvert& operator=(const RunningConvert&) = delete;

  pid_t pid() const { return pid_; }
  // Waits until it has written `bytes` to a file in `folder` that it holds
  // open. False when it ended first.
  bool AwaitWritten(const std::string& folder, long long bytes);
  // Waits for its end: the signal that ended it, or 0 when it exited.
  int AwaitEnd();

 private:
  pid_t pid_ = -1;
};

}  // namespace quillet::testing
