// Helpers for the tests of the native window: messages, controls, drops
// and a folder of fixture files, all in UTF-16 as the window sees them.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "window_win32/quillet_dlg.h"

namespace quillet::win32_testing {

// Handles every message waiting for this thread, as a message loop would.
void PumpMessages();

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

// The text of the log box line `line`.
std::wstring LogLine(HWND log_box, int line);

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

// A test with the main window open, created from its template in this
// program's resources and shown.
class OpenMainDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = dialog_.Create();
    ASSERT_NE(window_, nullptr);
    PumpMessages();
  }

  CQuilletDlg dialog_{GetModuleHandleW(nullptr)};
  HWND window_ = nullptr;
};

}  // namespace quillet::win32_testing
