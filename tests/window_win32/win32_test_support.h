// Helpers for the tests of the native window: messages, controls, drops
// and a folder of fixture files, all in UTF-16 as the window sees them.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "window_win32/quillet_dlg.h"

namespace quillet::win32_testing {

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);

// The dialog's controls in creation order, which is also the Tab order.
std::vector<HWND> Controls(HWND dialog);

// A rectangle given in dialog units, in the dialog's client pixels, as the
// system places a control of the template.
RECT DialogUnitsToPixels(HWND dialog, int x, int y, int width, int height);
// Where `control` stands in its dialog's client area.
RECT PlaceInDialog(HWND control);

// The drop the shell posts: a DROPFILES block with wide paths. The window
// that receives it owns it and releases it with DragFinish.
HDROP MakeDrop(const std::vector<std::wstring>& paths);

// A 2 x 1 page in mode Direct whose six data values are 10, 20, ..., 60;
// its bitmap is the 54-byte header followed by those six bytes and two
// bytes that pad the row to eight.
std::string DirectPage();
constexpr std::size_t kDirectPageBitmapSize = 54 + 8;

// A fresh folder in the temporary folder, removed with all it holds
// afterwards, however long the paths inside it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::wstring& path() const { return path_; }
  std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// Paths of any length go through the \\?\ form.
std::wstring LongForm(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
// The bytes of a file, or nothing when it does not exist.
bool ReadFileBytes(const std::wstring& path, std::string& bytes);
bool FileExists(const std::wstring& path);
// Names in `folder`, sorted, without "." and "..".
std::vector<std::wstring> FolderEntries(const std::wstring& folder);

// Waits until `condition` holds, looking every few milliseconds; false
// when it still does not after `milliseconds`.
bool WaitFor(const std::function<bool()>& condition, DWORD milliseconds = 10'000);

// The visible dialog window of `thread` whose caption is `caption`, or
// null.
HWND FindDialog(DWORD thread, const std::wstring& caption);

// The window that has the keyboard focus on `thread`.
HWND FocusOf(DWORD thread);

// A batch that holds after every file until the test lets it go on:
// RunDropBatch, with the observer's calls passed through.
class PacedBatch {
 public:
  PacedBatch();
  // Lets everything go, so that no batch waits on a test that is over.
  ~PacedBatch();
  PacedBatch(const PacedBatch&) = delete;
  PacedBatch& operator=(const PacedBatch&) = delete;

  BatchRunner Runner() const;
  // Lets `files` more files finish.
  void Let(std::size_t files);
  // Waits until `done` files are finished; false after ten seconds.
  bool WaitUntilDone(std::size_t done);
  void LetAll() { Let(1'000'000); }
  // The options of the last batch run.
  BatchOptions LastOptions() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The files a dialog asked to open, in order.
class OpenedFiles {
 public:
  std::function<bool(HWND, const std::wstring&)> Opener();
  std::vector<std::wstring> Files() const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::vector<std::wstring> files;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The registry key the tests keep the window's settings under, emptied
// before every test.
extern const wchar_t kTestSettingsKey[];

// The program's setup with the test's settings key and opener.
MainDialogSetup TestSetup(const OpenedFiles& opened);

// The real main window, run by DoModal as the program runs it on its only
// thread: here on the one thread that runs every test's window, one after
// the other. The test stands outside it and talks to it by messages, as
// the system and the shell do.
class RunningDialog {
 public:
  // Starts the dialog and waits until its window is shown.
  explicit RunningDialog(MainDialogSetup setup);
  // Ends the dialog with IDCANCEL unless it has ended, and waits for it.
  ~RunningDialog();
  RunningDialog(const RunningDialog&) = delete;
  RunningDialog& operator=(const RunningDialog&) = delete;

  // The window, or null when it could not be found.
  HWND window() const { return window_; }
  HWND Item(int id) const { return GetDlgItem(window_, id); }
  DWORD thread() const { return thread_id_; }
  // Waits until DoModal has returned; its result, or nothing after
  // `milliseconds`.
  std::optional<INT_PTR> WaitForEnd(DWORD milliseconds = 10'000);

 private:
  DWORD thread_id_ = 0;
  // Shared with the window's thread, which outlives any one dialog.
  struct Outcome {
    std::atomic<bool> ended{false};
    std::atomic<INT_PTR> result{0};
  };
  std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
  HWND window_ = nullptr;
};

// A test with the main window open.
class OpenMainDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestSettingsKey);
    dialog_ = std::make_unique<RunningDialog>(TestSetup(opened_));
    window_ = dialog_->window();
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { dialog_.reset(); }

  OpenedFiles opened_;
  std::unique_ptr<RunningDialog> dialog_;
  HWND window_ = nullptr;
};

}  // namespace quillet::win32_testing
