// The program's start: InitInstance runs the main window modally, as the
// program's only loop, and returns FALSE once "End" closed it.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "win32_test_support.h"
#include "window_win32/quillet_app.h"

namespace {

using namespace quillet::win32_testing;

struct MainSeen {
  bool found = false;
  bool visible = false;
  std::wstring caption;
  std::wstring log;
};

MainSeen g_main_seen;
int g_ticks_left = 0;

BOOL CALLBACK PressEndOnMain(HWND window, LPARAM) {
  if (ClassName(window) != L"#32770") return TRUE;
  const bool visible = IsWindowVisible(window) != FALSE;
  // The dialog manager shows the window once its loop first runs idle; on
  // a busy machine a tick may come before that. Two seconds are plenty.
  if (!visible && --g_ticks_left > 0) return FALSE;
  g_main_seen = {true, visible, WindowText(window), WindowText(GetDlgItem(window, 1000))};
  SendMessageW(GetDlgItem(window, IDOK), BM_CLICK, 0, 0);
  return FALSE;
}

void CALLBACK OnMainOpen(HWND, UINT, UINT_PTR timer, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), PressEndOnMain, 0);
  if (g_main_seen.found) KillTimer(nullptr, timer);
}

TEST(QuilletAppTest, InitInstanceRunsTheMainWindowUntilEndAndReturnsFalse) {
  g_main_seen = {};
  g_ticks_left = 40;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, OnMainOpen);
  quillet::CQuilletApp app;
  EXPECT_EQ(app.InitInstance(GetModuleHandleW(nullptr)), FALSE);
  KillTimer(nullptr, timer);
  ASSERT_TRUE(g_main_seen.found);
  EXPECT_TRUE(g_main_seen.visible);
  EXPECT_EQ(g_main_seen.caption, L"Quillet");
  EXPECT_EQ(g_main_seen.log.rfind(L"Drag & Drop some files onto the window to convert them!", 0), 0u);
  PumpMessages();
}

}  // namespace
