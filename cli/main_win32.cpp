// quillet-convert on Windows: arguments arrive as UTF-16, so that a page
// whose name the ANSI code page cannot spell is still found.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/convert_command.h"
#include "cli/process_setup.h"
#include "cli/report_stream_win32.h"
#include "conversion/files/win32/wide_text_win32.h"

int wmain(int argc, wchar_t** argv) {
  if (!quillet::PrepareProcess()) return quillet::kSomeNotConverted;
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(quillet::Utf8FromWide(argv[i]));
  quillet::ReportStream out(GetStdHandle(STD_OUTPUT_HANDLE), stdout);
  quillet::ReportStream err(GetStdHandle(STD_ERROR_HANDLE), stderr);
  const int status = quillet::RunConvertCommand(arguments, out.file(), err.file());
  out.Close();
  err.Close();
  return status;
}
