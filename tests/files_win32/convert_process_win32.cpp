// quillet-convert.exe started the way a console starts it: its own
// process, the test's folder as its current folder, its output in pipes.
#include "tests/cli/convert_process.h"
#include "tests/files_win32/convert_process_win32.h"

#include <windows.h>

#include <thread>

#include "conversion/files/win32/wide_text_win32.h"

namespace quillet::testing {

// quillet-convert.exe stands in the folder of the test program.
std::wstring ConverterPath() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"quillet-convert.exe";
}

namespace {

// Quoted so that CommandLineToArgvW gives the argument back unchanged.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

std::string ReadAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

bool MakePipe(HANDLE& read_end, HANDLE& write_end) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return false;
  return SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

std::wstring ConverterCommandLine(const std::vector<std::string>& arguments) {
  std::wstring command = Quoted(ConverterPath());
  for (const std::string& argument : arguments) command += L" " + Quoted(WideFromUtf8(argument));
  return command;
}

// Windows starts a process without a fork, so nothing can run in the child
// before the converter does: the tests that need `prepare` run on Linux.
ProcessRun RunConvert(const std::string& folder, const std::vector<std::string>& arguments,
                      const std::function<void()>& prepare) {
  if (prepare) return {};
  const std::wstring program = ConverterPath();
  std::wstring command = ConverterCommandLine(arguments);
  HANDLE out_read, out_write, err_read, err_write;
  if (!MakePipe(out_read, out_write) || !MakePipe(err_read, err_write)) return {};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  const std::wstring wide_folder = WideFromUtf8(folder);
  const BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      wide_folder.c_str(), &startup, &process);
  CloseHandle(out_write);
  CloseHandle(err_write);
  ProcessRun run;
  if (started) {
    // Both pipes at once, so that neither fills up while the other waits.
    std::thread err_reader([&] { run.err = ReadAll(err_read); });
    run.out = ReadAll(out_read);
    err_reader.join();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) run.status = static_cast<int>(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(out_read);
  CloseHandle(err_read);
  return run;
}

}  // namespace quillet::testing
