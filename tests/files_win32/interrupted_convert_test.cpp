// quillet-convert.exe ended from outside while it writes a bitmap, as a
// task manager or a closing session ends it: the system deletes the
// unfinished file with the process, and the older bitmap stays.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/files_win32/convert_process_win32.h"
#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(folder))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The size of the hidden file the converter writes, 0 while there is none.
std::uintmax_t PartFileSize(const std::string& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(folder))) {
    const std::string name = entry.path().filename().string();
    std::error_code error;
    if (name.starts_with(".big.bmp.")) return entry.file_size(error);
  }
  return 0;
}

TEST(InterruptedConvert, KilledMidBitmapLeavesNoFileBehind) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("big.html"), testing::PageText(4000, 4000, 0, testing::Ramp(48'000'000)));
  testing::WriteFileBytes(dir.File("big.bmp"), "the older bitmap");

  std::wstring command = testing::ConverterCommandLine({"big.html"});
  const std::wstring folder = fs::u8path(dir.path()).wstring();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(testing::ConverterPath().c_str(), command.data(), nullptr, nullptr, FALSE,
                             CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &process));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (PartFileSize(dir.path()) < (1u << 20) && std::chrono::steady_clock::now() < give_up &&
         WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const bool was_writing = PartFileSize(dir.path()) > 0;
  TerminateProcess(process.hProcess, 9);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);

  ASSERT_TRUE(was_writing) << "the converter ended before it was killed";
  EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"big.bmp", "big.html"}));
  EXPECT_EQ(fs::file_size(fs::u8path(dir.File("big.bmp"))), std::string("the older bitmap").size());
}

}  // namespace
}  // namespace quillet
