/*
 * Runs real dialogs on one long-lived thread while the test drives them from its own. A queued job
 * runs each dialog modally; the test polls until the window appears, talks to it by messages and
 * waits for the job to report its end. Results, pacing counts and opened paths live in shared
 * blocks, so a callback on another thread can still use them after the test's helper object is
 * gone. A paced batch reports a file and then blocks until the test raises the allowance. The
 * remaining helpers build drops and fixture files and read back what the window shows.
 */
#include "win32_test_support.h"

#include <shlobj.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>

namespace quillet::win32_testing {

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)), L'\0');
  // The string has room for the text alone; the terminator lands on the null that std::wstring
  // keeps behind its last character, hence size() + 1.
  GetWindowTextW(window, text.data(), static_cast<int>(text.size() + 1));
  // The reported length may exceed the text really copied, so the string is cut at the first null.
  text.resize(wcslen(text.c_str()));
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::vector<HWND> Controls(HWND dialog) {
  std::vector<HWND> controls;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    controls.push_back(child);
  }
  return controls;
}

RECT DialogUnitsToPixels(HWND dialog, int x, int y, int width, int height) {
  // The system turns position and size into pixels each on its own, as
  // it does when it creates the controls, so the size is not a difference.
  RECT rect{x, y, width, height};
  MapDialogRect(dialog, &rect);
  // After mapping, right and bottom still hold width and height. With left 15 and width 75 the
  // right edge becomes 90.
  return {rect.left, rect.top, rect.left + rect.right, rect.top + rect.bottom};
}

RECT PlaceInDialog(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  // GetWindowRect answers in screen coordinates. The RECT is passed as two points, its top left
  // and bottom right corners, so both move into the parent's client area.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

HDROP MakeDrop(const std::vector<std::wstring>& paths) {
  std::size_t characters = 1;  // the empty string that ends the list
  for (const std::wstring& path : paths) characters += path.size() + 1;
  // One path of 4 characters needs 4 + 1 + 1 = 6 wide characters, 12 bytes behind the header.
  const std::size_t size = sizeof(DROPFILES) + characters * sizeof(wchar_t);
  // GHND zeroes the block, which supplies the final empty string: the loop below copies only the
  // paths with their own terminators.
  HGLOBAL memory = GlobalAlloc(GHND, size);
  if (memory == nullptr) return nullptr;
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  auto* at = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
  for (const std::wstring& path : paths) {
    std::memcpy(at, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    at += path.size() + 1;
  }
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

std::string DirectPage() {
  std::string page = "2\n0\n0\n0\n1\n0\n0\n0\n0\n";
  for (int value = 10; value <= 60; value += 10) page += std::to_string(value) + "\n";
  return page;
}

namespace {

// Works depth first because RemoveDirectoryW takes only empty folders. Failures are ignored, so a
// leftover file merely leaves its folder behind.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(LongForm(folder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      // Following these two would recurse into the same folder or climb out to its parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(LongForm(path).c_str());
      }
    } while (FindNextFileW(search, &entry));
    // The search must be closed before the folder is removed, as its open handle would hold the
    // folder.
    FindClose(search);
  }
  RemoveDirectoryW(LongForm(folder).c_str());
}

}  // namespace

TempFolder::TempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  std::wstring base = temp;
  // GetTempPathW ends its answer with a backslash; kept, it would be doubled below, and the long
  // form does not tidy paths.
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  // CreateDirectoryW fails on an existing name, so a folder is never shared: while the one ending
  // in -0 exists, the next object in this process gets -1.
  for (unsigned attempt = 0; path_.empty(); ++attempt) {
    const std::wstring candidate =
        base + L"\\quillet-window-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
    if (CreateDirectoryW(candidate.c_str(), nullptr)) path_ = candidate;
  }
}

TempFolder::~TempFolder() { RemoveTree(path_); }

// The prefix also turns off path normalisation, so the path must be absolute, start with a drive
// and use backslashes only.
std::wstring LongForm(const std::wstring& path) { return L"\\\\?\\" + path; }

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  // CloseHandle comes first so that the file is closed even when the write failed.
  return CloseHandle(file) && ok;
}

bool ReadFileBytes(const std::wstring& path, std::string& bytes) {
  // Sharing for reading only makes the open fail while another handle can still write the file.
  // `bytes` is then left as it was.
  HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  const bool ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                  read == bytes.size();
  CloseHandle(file);
  return ok;
}

bool FileExists(const std::wstring& path) {
  // A folder counts as existing too.
  return GetFileAttributesW(LongForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(LongForm(folder + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

bool WaitFor(const std::function<bool()>& condition, DWORD milliseconds) {
  const ULONGLONG until = GetTickCount64() + milliseconds;
  // The condition is tested before the clock, so it is looked at once even with a wait of 0.
  while (!condition()) {
    if (GetTickCount64() > until) return false;
    Sleep(5);
  }
  return true;
}

namespace {

struct DialogSearch {
  const std::wstring& caption;
  HWND found = nullptr;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM search_address) {
  auto& search = *reinterpret_cast<DialogSearch*>(search_address);
  // #32770 is the system's class for dialogs. TRUE continues the enumeration, FALSE below ends it
  // at the first match.
  if (ClassName(window) != L"#32770" || !IsWindowVisible(window) || WindowText(window) != search.caption) return TRUE;
  search.found = window;
  return FALSE;
}

}  // namespace

HWND FindDialog(DWORD thread, const std::wstring& caption) {
  DialogSearch search{caption};
  EnumThreadWindows(thread, MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FocusOf(DWORD thread) {
  // GetFocus would see only the calling thread's focus, and the window belongs to another thread.
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

struct PacedBatch::State {
  std::mutex mutex;
  std::condition_variable changed;
  // A running total over all batches, compared with the current batch's `done`: after Let(2),
  // Advanced(2) returns and Advanced(3) blocks.
  std::size_t allowed = 0;
  std::size_t done = 0;
  BatchOptions options;
};

namespace {

// Passes every call on, and holds after each file until it is let go.
class PacingObserver : public BatchObserver {
 public:
  PacingObserver(BatchObserver& window, PacedBatch::State& state) : window_(window), state_(state) {}

  void Started(std::size_t total) override { window_.Started(total); }
  void Appended(std::string_view text) override { window_.Appended(text); }
  void Converted(const std::string& output_path) override { window_.Converted(output_path); }
  void Advanced(std::size_t done) override {
    // The window hears of the file before the test is woken, and outside the lock.
    window_.Advanced(done);
    std::unique_lock<std::mutex> lock(state_.mutex);
    state_.done = done;
    state_.changed.notify_all();
    state_.changed.wait(lock, [&] { return state_.allowed >= done; });
  }
  bool StopRequested() override { return window_.StopRequested(); }

 private:
  BatchObserver& window_;
  PacedBatch::State& state_;
};

}  // namespace

PacedBatch::PacedBatch() : state_(std::make_shared<State>()) {}

PacedBatch::~PacedBatch() { LetAll(); }

BatchRunner PacedBatch::Runner() const {
  return [state = state_](const std::vector<std::string>& paths, BatchObserver& observer, const BatchOptions& options) {
    {
      const std::lock_guard<std::mutex> lock(state->mutex);
      state->options = options;
      // Only `done` starts again. `allowed` stays, so a batch that starts after LetAll is not
      // held.
      state->done = 0;
    }
    PacingObserver paced(observer, *state);
    RunDropBatch(paths, paced, options);
  };
}

void PacedBatch::Let(std::size_t files) {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  state_->allowed = std::min<std::size_t>(state_->allowed + files, 1'000'000);
  state_->changed.notify_all();
}

bool PacedBatch::WaitUntilDone(std::size_t done) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // `done` is set before the observer blocks, so this returns while the batch is still held after
  // that file.
  return state_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state_->done >= done; });
}

BatchOptions PacedBatch::LastOptions() const {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->options;
}

std::function<bool(HWND, const std::wstring&)> OpenedFiles::Opener() {
  return [state = state_](HWND, const std::wstring& path) {
    const std::lock_guard<std::mutex> lock(state->mutex);
    state->files.push_back(path);
    return true;
  };
}

std::vector<std::wstring> OpenedFiles::Files() const {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->files;
}

const wchar_t kTestSettingsKey[] = L"Software\\Quillet window tests";

MainDialogSetup TestSetup(const OpenedFiles& opened) {
  MainDialogSetup setup = ProgramSetup();
  setup.settings_key = kTestSettingsKey;
  // Opener is not const, hence the copy. It shares its state with `opened`, so the paths show up
  // in the caller's Files().
  setup.open_file = OpenedFiles(opened).Opener();
  return setup;
}

namespace {

// The thread the tests' windows run on. One for the whole run, as a
// program has: Wine's window system keeps state per thread, and a thread
// per window churns it.
class WindowThread {
 public:
  static WindowThread& Get() {
    static WindowThread thread;
    return thread;
  }

  DWORD id() const { return id_; }

  void Run(std::function<void()> job) {
    const std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    changed_.notify_all();
  }

 private:
  WindowThread() {
    thread_ = std::thread([this] {
      // The constructor spins until this is set, so id() is valid for whoever gets the object.
      id_ = GetCurrentThreadId();
      std::unique_lock<std::mutex> lock(mutex_);
      while (true) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Waking with no job means stopping; jobs still queued at that point are run first.
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.erase(jobs_.begin());
        // A job lasts as long as its dialog, and Run must be able to take the lock meanwhile.
        lock.unlock();
        job();
        lock.lock();
      }
    });
    while (id_ == 0) Sleep(1);
  }

  ~WindowThread() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      changed_.notify_all();
    }
    thread_.join();
  }

  std::atomic<DWORD> id_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::function<void()>> jobs_;  // guarded by mutex_
  bool stopping_ = false;                    // guarded by mutex_
  std::thread thread_;
};

}  // namespace

RunningDialog::RunningDialog(MainDialogSetup setup) {
  WindowThread& thread = WindowThread::Get();
  thread_id_ = thread.id();
  thread.Run([outcome = outcome_, setup = std::move(setup)]() mutable {
    CQuilletDlg dialog(GetModuleHandleW(nullptr), std::move(setup));
    outcome->result = dialog.DoModal();
    // Set after the result, so whoever sees `ended` reads the final value.
    outcome->ended = true;
  });
  // The dialog manager shows the window once its loop first runs idle.
  WaitFor([this] {
    // A dialog that ends before it is seen also stops the wait, leaving the window null.
    window_ = FindDialog(thread_id_, L"Quillet");
    return window_ != nullptr || outcome_->ended;
  });
}

RunningDialog::~RunningDialog() {
  // Posted rather than sent, so the test does not block in the call if the window is busy. The
  // wait below also keeps the next dialog from queueing behind this one.
  if (!outcome_->ended && IsWindow(window_)) PostMessageW(window_, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(WaitFor([this] { return outcome_->ended.load(); }, 30'000)) << "the window did not end";
}

std::optional<INT_PTR> RunningDialog::WaitForEnd(DWORD milliseconds) {
  if (!WaitFor([this] { return outcome_->ended.load(); }, milliseconds)) return std::nullopt;
  return outcome_->result.load();
}

}  // namespace quillet::win32_testing
