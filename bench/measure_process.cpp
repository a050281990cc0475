// measure-process RUNS COMMAND [ARG...]: runs COMMAND RUNS times after one
// unmeasured run, and prints the median wall time in milliseconds and the
// largest peak resident size in MB, as the system accounts them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Measure {
  double milliseconds;
  long peak_kilobytes;
  int status;
};

Measure RunOnce(char** command) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss,
          WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure-process RUNS COMMAND [ARG...]\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  RunOnce(argv + 2);
  std::vector<double> times;
  long peak = 0;
  for (int run = 0; run < runs; ++run) {
    const Measure measure = RunOnce(argv + 2);
    if (measure.status == 127) {
      std::fprintf(stderr, "measure-process: cannot run %s\n", argv[2]);
      return 1;
    }
    times.push_back(measure.milliseconds);
    peak = std::max(peak, measure.peak_kilobytes);
  }
  std::sort(times.begin(), times.end());
  std::printf("%.2f %.1f\n", times[times.size() / 2], peak / 1024.0);
  return 0;
}
