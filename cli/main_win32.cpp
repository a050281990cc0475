// quillet-convert on Windows: arguments arrive as UTF-16, so that a page
// whose name the ANSI code page cannot spell is still found, and with
// their wildcards unexpanded, as the console leaves them.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/convert_command.h"
#include "cli/process_setup.h"
#include "cli/report_stream_win32.h"
#include "cli/wildcards_win32.h"
#include "conversion/files/win32/wide_text_win32.h"

int wmain(int argc, wchar_t** argv) {
  if (!quillet::PrepareProcess()) return quillet::kSomeNotConverted;
  const std::vector<std::wstring> given(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (const std::wstring& argument : quillet::ExpandWildcards(given)) arguments.push_back(quillet::Utf8FromWide(argument));
  quillet::ReportStream out(GetStdHandle(STD_OUTPUT_HANDLE), stdout);
  quillet::ReportStream err(GetStdHandle(STD_ERROR_HANDLE), stderr);
  const int status = quillet::RunConvertCommand(arguments, out.file(), err.file());
  out.Close();
  err.Close();
  return status;
}
