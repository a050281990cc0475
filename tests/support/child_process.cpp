/*
 * Forks a child, runs the body there, and brings back its report through a pipe and its fate
 * through wait4. The child sends the report only after the body has returned, so a body ended by a
 * signal leaves an empty one. Closing and emptying the pipe in the right order keeps parent and
 * child from waiting for each other.
 */
#include "tests/support/child_process.h"

#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillet::testing {

namespace {

constexpr uid_t kNobody = 65534;

[[noreturn]] void RunChild(const std::function<int(std::string&)>& body, unsigned guard_seconds, int report_end) {
  alarm(guard_seconds);
  std::string report;
  const int code = body(report);
  for (std::size_t sent = 0; sent < report.size();) {
    const ssize_t now = write(report_end, report.data() + sent, report.size() - sent);
    if (now <= 0) break;
    sent += static_cast<std::size_t>(now);
  }
  // No exit handlers: they belong to the test program, not to this child.
  _exit(code);
}

std::string ReadAll(int descriptor) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

ChildRun RunInChild(const std::function<int(std::string&)>& body, unsigned guard_seconds,
                    const std::function<void()>& meanwhile) {
  ChildRun run;
  int report_ends[2];
  if (pipe(report_ends) != 0) return run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    close(report_ends[0]);
    RunChild(body, guard_seconds, report_ends[1]);
  }
  // As long as the parent held this end open, ReadAll would never see the end of the pipe.
  close(report_ends[1]);
  int status = 0;
  rusage usage{};
  if (meanwhile) {
    while (wait4(child, &status, WNOHANG, &usage) == 0) meanwhile();
  } else {
    // The report is read first: a child blocks on a full pipe until it is.
    run.report = ReadAll(report_ends[0]);
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
  }
  // Collects the whole report after a run with `meanwhile`; otherwise the end was already reached
  // and this adds nothing.
  run.report += ReadAll(report_ends[0]);
  close(report_ends[0]);
  run.exited = WIFEXITED(status);
  run.exit_code = run.exited ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.peak_rss_kb = usage.ru_maxrss;
  return run;
}

bool DropToUnprivilegedUser() {
  if (geteuid() == 0) {
    // The user goes last: once it is no longer root, the process may not change its groups.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) return false;
  }
  return geteuid() != 0;
}

}  // namespace quillet::testing
