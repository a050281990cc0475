// measure-process RUNS COMMAND [ARG...] [--vs OTHER [ARG...]]: runs COMMAND
// RUNS times after one unmeasured run, and prints the median wall time and
// the median CPU time (user and system) in milliseconds, and the largest
// peak resident size in MB, as the system accounts them. With --vs, the
// two commands take turns, and the same figures for OTHER follow, then the
// medians of the run-by-run ratios of COMMAND's times to OTHER's, wall
// then CPU: taking turns keeps the ratios fair when the machine's speed
// drifts, and CPU time counts only the work, not the waits of a busy
// machine (nor the waits for the disk).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string_view>
#include <vector>

namespace {

struct Measure {
  double milliseconds;
  double cpu_milliseconds;
  long peak_kilobytes;
  int status;
};

double Milliseconds(const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; }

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
  return {std::chrono::duration<double, std::milli>(end - start).count(),
          Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime), usage.ru_maxrss,
          WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Series {
  std::vector<double> times;
  std::vector<double> cpu_times;
  long peak_kilobytes = 0;
};

bool Record(char** command, Series& series) {
  const Measure measure = RunOnce(command);
  if (measure.status == 127) {
    std::fprintf(stderr, "measure-process: cannot run %s\n", command[0]);
    return false;
  }
  series.times.push_back(measure.milliseconds);
  series.cpu_times.push_back(measure.cpu_milliseconds);
  series.peak_kilobytes = std::max(series.peak_kilobytes, measure.peak_kilobytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure-process RUNS COMMAND [ARG...] [--vs OTHER [ARG...]]\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  char** command = argv + 2;
  char** other = nullptr;
  for (char** argument = command; *argument; ++argument) {
    if (std::string_view(*argument) == "--vs") {
      *argument = nullptr;
      other = argument + 1;
      break;
    }
  }
  RunOnce(command);
  if (other) RunOnce(other);
  Series first, second;
  std::vector<double> ratios, cpu_ratios;
  for (int run = 0; run < runs; ++run) {
    if (!Record(command, first) || (other && !Record(other, second))) return 1;
    if (other) {
      ratios.push_back(first.times.back() / second.times.back());
      // A command that ends before the clock ticks takes no CPU time that
      // the system counts: the ratio is left out rather than infinite.
      if (second.cpu_times.back() > 0) cpu_ratios.push_back(first.cpu_times.back() / second.cpu_times.back());
    }
  }
  std::printf("%.2f %.2f %.1f", Median(first.times), Median(first.cpu_times), first.peak_kilobytes / 1024.0);
  if (other) {
    std::printf(" %.2f %.2f %.1f %.2f %.2f", Median(second.times), Median(second.cpu_times),
                second.peak_kilobytes / 1024.0, Median(ratios), cpu_ratios.empty() ? 0.0 : Median(cpu_ratios));
  }
  std::printf("\n");
  return 0;
}
