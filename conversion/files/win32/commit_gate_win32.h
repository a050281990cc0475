// Between the moment a finished file stops being deleted on close and the
// moment it takes its target's place, ending the process would leave it
// behind under its temporary name. A console's Ctrl-C or Ctrl-Break waits
// at this gate until no file is in that moment, and keeps the gate shut
// while the process ends.
#pragma once

namespace quillet {

// Held by a file while it is put in place.
class CommitPassage {
 public:
  CommitPassage();
  ~CommitPassage();
  CommitPassage(const CommitPassage&) = delete;
  CommitPassage& operator=(const CommitPassage&) = delete;
};

// Waits until no file is being put in place, and keeps any further one
// from starting: for a process about to end.
void ShutCommitGate();

}  // namespace quillet
