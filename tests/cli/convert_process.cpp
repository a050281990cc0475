/*
 * Forks a child for each quillet-convert run and either collects its output and exit status or
 * leaves it running for a test to signal. Both ways set up the child's descriptors first and end
 * in ExecConvert, which doesn't return. A child's end can be waited for only once, so
 * RunningConvert sets pid_ to -1 as soon as it has been reaped.
 */
#include "tests/cli/convert_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillet::testing {

namespace {

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

// Called in the forked child only. It leaves by _exit, so that the test runner's exit handlers and
// copied stdio buffers don't run or get flushed a second time: 126 when the folder can't be
// entered, 127 when the program can't be started.
[[noreturn]] void ExecConvert(const std::string& folder, const std::vector<std::string>& arguments) {
  if (chdir(folder.c_str()) != 0) _exit(126);
  std::vector<char*> argv = {const_cast<char*>(QUILLET_CONVERT)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(QUILLET_CONVERT, argv.data());
  _exit(127);
}

// The bytes of the largest file below `folder` that process `pid` holds
// open, written or not yet named.
long long LargestOpenFileIn(pid_t pid, const std::string& folder) {
  namespace fs = std::filesystem;
  long long largest = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code ignored;
    if (!fs::read_symlink(entry.path(), ignored).string().starts_with(folder)) continue;
    struct stat status {};
    // stat follows the /proc link to the open file itself, so a file without a name still gives
    // its size.
    if (stat(entry.path().c_str(), &status) == 0) largest = std::max<long long>(largest, status.st_size);
  }
  return largest;
}

}  // namespace

ProcessRun RunConvert(const std::string& folder, const std::vector<std::string>& arguments,
                      const std::function<void()>& prepare) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    close(out[1]);
    close(err[1]);
    if (prepare) prepare();
    ExecConvert(folder, arguments);
  }
  // While the parent held a write end, ReadAll would never see the pipe end and would wait
  // forever.
  close(out[1]);
  close(err[1]);
  ProcessRun run;
  run.out = ReadAll(out[0]);
  run.err = ReadAll(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

RunningConvert::RunningConvert(const std::string& folder, const std::vector<std::string>& arguments) {
  pid_ = fork();
  if (pid_ == 0) {
    // As from a terminal, whatever the test runner ignores or blocks.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    // A signal mask survives exec, so a blocked SIGINT would stay pending instead of ending the
    // child.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    ExecConvert(folder, arguments);
  }
}

RunningConvert::~RunningConvert() {
  // kill with a pid of -1 would signal every process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  AwaitEnd();
}

bool RunningConvert::AwaitWritten(const std::string& folder, long long bytes) {
  while (LargestOpenFileIn(pid_, folder) < bytes) {
    int status = 0;
    // 0 means it still runs. Any other result leaves nothing to wait for, and a reaped pid may
    // soon belong to another process.
    if (waitpid(pid_, &status, WNOHANG) != 0) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

int RunningConvert::AwaitEnd() {
  if (pid_ <= 0) return 0;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace quillet::testing
