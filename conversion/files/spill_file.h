// Rows of a PNG's picture that memory should not hold, kept in a temporary
// file beside the PNG until they are encoded. The file has no name, or
// loses it as soon as it is open (Windows: is deleted when it is closed),
// so it leaves nothing behind; it is made only when the first bytes are
// spilled. The platform's own calls live in spill_file_posix.cpp and
// spill_file_win32.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "conversion/files/page_folder.h"
#include "conversion/files/temporary_name.h"
#include "conversion/pixels/spill.h"

namespace quillet {

class SpillFile : public Spill {
 public:
  // A file in `folder`, beside the PNG named `beside`; the folder must stay
  // open as long as the spill file may be made.
  SpillFile(const PageFolder& folder, std::string beside, TemporaryNaming naming = TemporaryNaming::OnlyWhereNeeded);
  ~SpillFile() override;
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // False when the file cannot be made or written.
  bool Append(std::span<const std::uint8_t> bytes, std::uint64_t& offset) override;
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  // The file once made, as the platform holds it: defined beside the
  // platform's calls.
  struct Made;
  bool Make();

  const PageFolder& folder_;
  std::string beside_;
  TemporaryNaming naming_;
  std::unique_ptr<Made> made_;
  std::uint64_t size_ = 0;
};

}  // namespace quillet
