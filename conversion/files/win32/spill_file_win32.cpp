// The spill file on Windows: a named file beside the PNG, made in the
// page's folder held open, that the system deletes when it is closed, or
// when the process ends in any way.
#include "conversion/files/spill_file.h"

#include <windows.h>

#include <algorithm>

#include "conversion/files/win32/folder_relative_win32.h"
#include "conversion/files/win32/owned_handle_win32.h"
#include "conversion/files/win32/page_folder_win32.h"

namespace quillet {

namespace {

constexpr unsigned kNameAttempts = 16;

// The most bytes one call reads or writes.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

// The system takes the offset as two 32-bit halves: 5 GiB, 0x140000000, becomes OffsetHigh 1 and
// Offset 0x40000000. Since each read and write names its own place, it does not matter where the
// call before left the file pointer.
OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

struct SpillFile::Made {
  OwnedHandle file;
};

SpillFile::SpillFile(const PageFolder& folder, std::string beside, TemporaryNaming naming)
    : folder_(folder), beside_(std::move(beside)), naming_(naming) {}
// Defined here because destroying `made_` needs the complete `Made`; that closes the handle, and
// with it the file goes.
SpillFile::~SpillFile() = default;

bool SpillFile::Make() {
  if (folder_.held() == nullptr) return false;
  auto made = std::make_unique<Made>();
  for (unsigned attempt = 0; attempt < kNameAttempts && !made->file.is_open(); ++attempt) {
    const std::string name = TemporaryNameFor(beside_, UniqueTemporaryPart(GetCurrentProcessId(), attempt));
    made->file.Reset(OpenInFolder(folder_.held()->folder.get(), name,
                                  {GENERIC_READ | GENERIC_WRITE | DELETE, 0, FILE_CREATE,
                                   FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, FILE_ATTRIBUTE_TEMPORARY}));
    // Only a name already taken is worth another try under a new one; any other error would just
    // repeat.
    if (!made->file.is_open() && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!made->file.is_open()) return false;
  // Kept only once open, so after a failure `made_` stays null and the next Append tries again.
  made_ = std::move(made);
  return true;
}

bool SpillFile::Append(std::span<const std::uint8_t> bytes, std::uint64_t& offset) {
  if (!made_ && !Make()) return false;
  offset = size_;
  while (!bytes.empty()) {
    OVERLAPPED at = At(size_);
    DWORD written = 0;
    const auto now = static_cast<DWORD>(std::min(bytes.size(), kMostAtOnce));
    // A write of zero bytes counts as a failure, or the loop would never end. Pieces already
    // written stay counted in `size_`, so a later Append starts behind them.
    if (!WriteFile(made_->file.get(), bytes.data(), now, &written, &at) || written == 0) return false;
    bytes = bytes.subspan(written);
    size_ += written;
  }
  return true;
}

bool SpillFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (!made_) return into.empty();
  while (!into.empty()) {
    OVERLAPPED at = At(offset);
    DWORD got = 0;
    const auto now = static_cast<DWORD>(std::min(into.size(), kMostAtOnce));
    // Reaching the end of the file early is a failure too, with `into` perhaps partly filled.
    if (!ReadFile(made_->file.get(), into.data(), now, &got, &at) || got == 0) return false;
    into = into.subspan(got);
    offset += got;
  }
  return true;
}

}  // namespace quillet
