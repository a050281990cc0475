#include "cli/process_setup.h"

#include <windows.h>

#include "conversion/files/win32/commit_gate_win32.h"

namespace quillet {

namespace {

// Ctrl-C, Ctrl-Break or a closing console end the process. A file being
// written is deleted by the system when the process ends; one being put
// in place is let finish first, so that nothing is left under a
// temporary name.
BOOL WINAPI OnConsoleEnd(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) ShutCommitGate();
  return FALSE;  // the system's own handling ends the process
}

}  // namespace

// Windows hands a console program no closed standard handles that a file
// could take, and has no SIGPIPE.
bool PrepareProcess() { return SetConsoleCtrlHandler(OnConsoleEnd, TRUE) != 0; }

// The C runtime opens up to 8192 files at once, more than the most jobs
// need at a few files each.
unsigned JobsTheOpenFileLimitAllows() { return ~0u; }

}  // namespace quillet
