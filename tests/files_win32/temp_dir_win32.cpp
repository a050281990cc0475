// The Windows TempDir: a fresh folder under the user's temporary folder,
// its path in UTF-8 like every path the core takes.
#include "tests/support/temp_dir.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "conversion/files/win32/wide_text_win32.h"

namespace quillet::testing {

namespace {

// Gives each TempDir a new folder, lists its names and removes it with its contents at the end.
// path_ holds UTF-8 and is widened again for each listing or removal.
std::filesystem::path WidePath(const std::string& path) { return std::filesystem::path(WideFromUtf8(path)); }

}  // namespace

TempDir::TempDir() {
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  // An empty path_ means no folder yet. CreateDirectoryW fails on a name already taken, so the
  // next attempt draws a new serial.
  for (unsigned attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::wstring name = L"quillet-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(serial.fetch_add(1)) + L"-" + std::to_wstring(GetTickCount64());
    if (CreateDirectoryW((base / name).c_str(), nullptr)) path_ = Utf8FromWide((base / name).wstring());
  }
  if (path_.empty()) throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure, such as a file still open, without throwing
  // from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(WidePath(path_), ignored);
}

std::vector<std::string> TempDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(WidePath(path_))) {
    names.push_back(Utf8FromWide(entry.path().filename().wstring()));
  }
  // Directory order is unspecified; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quillet::testing
