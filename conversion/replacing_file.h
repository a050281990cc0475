// The file a conversion writes, on its way to disk: a bitmap or a PNG. It
// is written to a temporary file in the target's folder, which takes the
// target's place only when it is complete: a conversion that fails leaves nothing behind
// and an existing file of that name as it was. Temporary names never
// repeat within a process, so conversions may run on several threads. A
// symbolic link in the target's place is replaced, never written through.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "conversion/byte_sink.h"

namespace quillet {

enum class FileCommit {
  Done,
  WriteFailed,    // the bytes did not all reach the disk
  CannotReplace,  // the target's place could not be taken
};

class ReplacingFile : public ByteOutput {
 public:
  ReplacingFile() = default;
  ~ReplacingFile() override;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Opens a temporary file for `target`. Fails, like creating the target
  // itself would, when the target is a folder or a file the user may not
  // write, or when the folder takes no new file.
  bool Create(const std::string& target);
  bool Store(std::span<const std::uint8_t> bytes) override;
  // Closes the temporary file and moves it to the target.
  FileCommit Commit();

 private:
  void Discard();

  std::string target_;
  std::string temporary_;
  int descriptor_ = -1;
  bool store_failed_ = false;
};

}  // namespace quillet
