#include "conversion/files/posix/temporary_files_posix.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace quillet {

namespace {

// Enough for every conversion of the most jobs at once, with its PNG's
// spilled rows.
constexpr std::size_t kMostRemembered = 4096;

enum SlotState : int { kFree, kFilling, kRemembered, kRemoving };

// A signal handler may read a slot at any moment, so a slot holds plain
// bytes and is handed between threads and the handler only through its
// state. All zero at first, so the slots take no room in the program file.
struct Slot {
  std::atomic<int> state{kFree};
  int folder = 0;
  char name[NAME_MAX + 1] = {};
};

std::array<Slot, kMostRemembered> slots;

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Files being created now, and whether the process has started to end.
std::atomic<int> creations{0};
std::atomic<bool> ending{false};

// A creation takes one system call; a file system that hangs must not
// keep the process from ending.
constexpr long kLongestCreationWaitNanoseconds = 2'000'000'000;

void AwaitCreations() {
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  while (creations.load() > 0) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long waited = (now.tv_sec - start.tv_sec) * 1'000'000'000L + (now.tv_nsec - start.tv_nsec);
    if (waited > kLongestCreationWaitNanoseconds) break;
    ::sched_yield();
  }
}

// Removes every remembered file, then lets the signal do what it would
// have done: the handler was installed with SA_RESETHAND, so the signal,
// raised again, ends the process once the handler returns.
void RemoveThenEnd(int signal) {
  ending.store(true);
  AwaitCreations();
  for (Slot& slot : slots) {
    int remembered = kRemembered;
    if (slot.state.compare_exchange_strong(remembered, kRemoving)) ::unlinkat(slot.folder, slot.name, 0);
  }
  ::raise(signal);
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
                "a signal handler reads the slots' states and the creations under way");
  for (const int signal : kCleanedSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction cleaning {};
    cleaning.sa_handler = RemoveThenEnd;
    cleaning.sa_flags = SA_RESETHAND;
    sigfillset(&cleaning.sa_mask);
    ::sigaction(signal, &cleaning, nullptr);
  }
}

std::uint64_t ThisProcessId() {
  static const std::uint64_t id = static_cast<std::uint64_t>(::getpid());
  return id;
}

int RememberTemporaryFile(int folder, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    int free = kFree;
    if (!slots[i].state.compare_exchange_strong(free, kFilling)) continue;
    slots[i].folder = folder;
    std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
    slots[i].state.store(kRemembered);
    return static_cast<int>(i);
  }
  return -1;
}

void ForgetTemporaryFile(int mark) {
  if (mark < 0) return;
  // A handler that took the slot already removes the file and ends the
  // process; the slot is then left to it.
  int remembered = kRemembered;
  slots[static_cast<std::size_t>(mark)].state.compare_exchange_strong(remembered, kFree);
}

TemporaryFileCreation::TemporaryFileCreation() {
  sigset_t cleaned;
  sigemptyset(&cleaned);
  for (const int signal : kCleanedSignals) sigaddset(&cleaned, signal);
  ::pthread_sigmask(SIG_BLOCK, &cleaned, &kept_mask_);
  // Counted before the look at `ending`, and the handler sets `ending`
  // before it counts: either it waits for this creation, or this creation
  // sees that the process is ending.
  creations.fetch_add(1);
  allowed_ = !ending.load();
}

TemporaryFileCreation::~TemporaryFileCreation() {
  creations.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &kept_mask_, nullptr);
}

int OpenAnonymousFile(int folder, int access, mode_t mode) {
  const int descriptor = ::openat(folder, ".", O_TMPFILE | access | O_CLOEXEC, mode);
  // A kernel that does not know O_TMPFILE takes it for O_DIRECTORY.
  if (descriptor < 0 && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;
  return descriptor;
}

}  // namespace quillet
