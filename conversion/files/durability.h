// Whether a written file is made to survive a power cut before it is
// reported written. A header of its own, so that the batch, the command
// line and the window can name the choice without the files themselves.
#pragma once

namespace quillet {

enum class Durability {
  // The file's bytes reach the disk before it takes the target's place,
  // and the folder's entry after: a power cut leaves the older file or the
  // new one whole, and a file reported written stays.
  Synced,
  // The system writes the file to disk when it will: for scratch space,
  // where a power cut may leave empty or lost files and that is no loss.
  Unsynced,
};

}  // namespace quillet
