// quillet-convert's report on Windows: a console shows every name as it is
// spelt, and a redirected report is the same UTF-8 bytes as on Linux.
#include "cli/report_stream_win32.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/files/win32/wide_text_win32.h"
#include "tests/cli/convert_process.h"
#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

// Chinese, Cyrillic, the euro sign and a character beyond the BMP: no
// ANSI code page has them all.
const std::string kStem = "\xe4\xb8\xad\xd0\x96\xe2\x82\xac\xf0\x9f\x98\x80";

// What the first row of a console screen buffer shows.
std::wstring FirstRow(HANDLE screen, std::size_t length) {
  std::wstring shown(length, L'\0');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(screen, shown.data(), static_cast<DWORD>(length), COORD{0, 0}, &read);
  shown.resize(read);
  return shown;
}

TEST(ReportStream, AConsoleShowsEveryNameAsItIsSpelt) {
  // A console of the test's own, whatever the test was started from.
  FreeConsole();
  if (!AllocConsole()) GTEST_SKIP() << "no console to be had here, error " << GetLastError();
  HANDLE screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr, CONSOLE_TEXTMODE_BUFFER,
                                            nullptr);
  if (screen == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console screen buffer to be had here, error " << GetLastError();
  const std::string line = "Converting: " + kStem + ".html";
  {
    ReportStream report(screen, stdout);
    ASSERT_NE(report.file(), stdout) << "a console gets the text as UTF-16";
    // Byte by byte: a character cut between two writes must still show whole.
    for (char byte : line + "\n") std::fputc(byte, report.file()), std::fflush(report.file());
    report.Close();
  }
  const std::wstring expected = WideFromUtf8(line);
  EXPECT_EQ(FirstRow(screen, expected.size()), expected);
  CloseHandle(screen);
}

TEST(ReportStream, ARedirectedReportIsUtf8WithNamesThatNoCodePageSpells) {
  testing::TempDir dir;
  const std::string page = kStem + ".html";
  const std::wstring wide_path = WideFromUtf8(dir.path() + "\\" + page);
  HANDLE file = CreateFileW(wide_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string text = testing::PageText(1, 1, 0, {10, 20, 30});
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);

  for (const char* jobs : {"1", "4"}) {
    const testing::ProcessRun run = testing::RunConvert(dir.path(), {"-j", jobs, page, "missing.html"});
    EXPECT_EQ(run.out,
              "2 files to convert...\n\n"
              "Converting: " + page + "\nConverted HTML-file successfully to " + kStem + ".bmp.\n\n"
              "Converting: missing.html\nError: Couldn't open HTML-file: missing.html\n\n"
              "\n--- Converted 1 of 2 files! ---\n")
        << jobs << " jobs";
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 1);
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{kStem + ".bmp", page}));
}

}  // namespace
}  // namespace quillet
