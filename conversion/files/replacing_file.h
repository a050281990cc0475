// The fourth stage of a page's road: files. Each header here declares what
// both platforms do and holds no platform state; each platform's own calls
// and state live in files/posix/ and files/win32/. The page is read where
// it lies (page_file.h), what a conversion writes replaces its target only
// when complete (this file), and a PNG's rows beyond memory wait in a
// spill file (spill_file.h); temporary files share one way of naming
// (temporary_name.h).
//
// The file a conversion writes, on its way to disk: a bitmap or a PNG. It
// is written to a temporary file in the target's folder, which takes the
// target's place only when it is complete: a conversion that fails leaves
// nothing behind and an existing file of that name as it was. Temporary
// names never repeat, so conversions may run on several threads. A
// symbolic link in the target's place is replaced, never written through.
//
// A file that is replaced passes on its permission bits (0777, never the
// set-user-id, set-group-id or sticky bits) and, where the process may
// give them, its owner and group: converting as root does not take a
// user's bitmap away from them, nor make it a program that runs as root.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "conversion/files/durability.h"
#include "conversion/files/page_folder.h"
#include "conversion/files/temporary_name.h"
#include "conversion/pixels/byte_sink.h"

namespace quillet {

enum class FileCommit {
  Done,
  WriteFailed,    // the bytes did not all reach the disk
  CannotReplace,  // the target's place could not be taken
};

class ReplacingFile : public RewritableOutput {
 public:
  ReplacingFile();
  ~ReplacingFile() override;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Opens a temporary file for the file `name` in `folder`, which must
  // stay open until the file is committed. Fails, like creating the target
  // itself would, when the target is a folder or a file the user may not
  // write, or when the folder takes no new file. `durability` says what
  // Commit waits for.
  bool Create(const PageFolder& folder, const std::string& name,
              TemporaryNaming naming = TemporaryNaming::OnlyWhereNeeded, Durability durability = Durability::Synced);
  bool Store(std::span<const std::uint8_t> bytes) override;
  bool Rewrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  // Closes the temporary file and moves it to the target.
  FileCommit Commit();
  // After a failed Create: the process had no descriptor left to give.
  bool out_of_descriptors() const { return out_of_descriptors_; }

 private:
  // The file being written, as the platform holds it: defined beside the
  // platform's calls (replacing_file_posix.cpp, replacing_file_win32.cpp).
  struct Written;
  std::unique_ptr<Written> written_;
  bool out_of_descriptors_ = false;
};

}  // namespace quillet
