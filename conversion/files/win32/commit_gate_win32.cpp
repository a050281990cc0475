#include "conversion/files/win32/commit_gate_win32.h"

#include <windows.h>

namespace quillet {

namespace {

// Shared by files being put in place, taken whole by the process's end.
SRWLOCK gate = SRWLOCK_INIT;

}  // namespace

CommitPassage::CommitPassage() { AcquireSRWLockShared(&gate); }
CommitPassage::~CommitPassage() { ReleaseSRWLockShared(&gate); }

void ShutCommitGate() { AcquireSRWLockExclusive(&gate); }

}  // namespace quillet
