// Code run in a forked child process, for what only a whole process can
// change (its user, its file size limit) or show (its peak memory), and so
// that a crash or a hang ends the child instead of the test.
#pragma once

#include <functional>
#include <string>

namespace quillet::testing {

// An exit code a child uses when the case cannot run where it is.
inline constexpr int kCannotRunHere = 77;

struct ChildRun {
  bool exited = false;  // by returning from its body, not by a signal
  int exit_code = -1;
  int signal = 0;       // the signal that ended it; SIGALRM when it hung
  std::string report;   // what the body left in its report
  long peak_rss_kb = 0;
};

// Runs `body` in a child and waits for it. The body fills its report and
// returns the child's exit code. A child still running after
// `guard_seconds` is ended by SIGALRM: a guard against hangs, not a
// measure of speed. While the child runs, the parent calls `meanwhile`
// over and over, when one is given.
ChildRun RunInChild(const std::function<int(std::string& report)>& body, unsigned guard_seconds = 300,
                    const std::function<void()>& meanwhile = {});

// Makes the calling process an unprivileged user (nobody, 65534) when it
// runs as root, so that permission bits bind it. Returns false when it
// stays privileged.
bool DropToUnprivilegedUser();

}  // namespace quillet::testing
