#include "cli/report_stream_win32.h"

#include <fcntl.h>
#include <io.h>

#include <string>

#include "conversion/files/win32/wide_text_win32.h"

namespace quillet {

namespace {

// How many bytes at the end of `bytes` begin a character that is not yet
// complete: they wait for the next read.
std::size_t IncompleteTail(const std::string& bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

void WriteToConsole(HANDLE console, const std::wstring& text) {
  const wchar_t* next = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    DWORD written = 0;
    auto now = static_cast<DWORD>(left < 8192 ? left : 8192);
    // A pair of surrogates goes out in one piece.
    if (now < left && next[now - 1] >= 0xD800 && next[now - 1] <= 0xDBFF) --now;
    if (!WriteConsoleW(console, next, now, &written, nullptr) || written == 0) return;
    next += written;
    left -= written;
  }
}

// Reads the report from the pipe until it is closed, and shows it.
void ShowOnConsole(HANDLE pipe, HANDLE console) {
  std::string pending;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    pending.append(buffer, got);
    const std::size_t complete = pending.size() - IncompleteTail(pending);
    WriteToConsole(console, WideFromUtf8(std::string_view(pending).substr(0, complete)));
    pending.erase(0, complete);
  }
  WriteToConsole(console, WideFromUtf8(pending));
  CloseHandle(pipe);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

ReportStream::ReportStream(HANDLE target, std::FILE* standard) {
  if (IsConsole(target) && OpenPipeTo(target)) return;
  // No line-end translation: the same bytes as on Linux.
  _setmode(_fileno(standard), _O_BINARY);
  file_ = standard;
}

bool ReportStream::OpenPipeTo(HANDLE console) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, nullptr, 0)) return false;
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) CloseHandle(write_end);
  file_ = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
  if (file_ == nullptr) {
    if (descriptor >= 0) _close(descriptor);
    CloseHandle(read_end);
    return false;
  }
  piped_ = true;
  writer_ = std::thread(ShowOnConsole, read_end, console);
  return true;
}

void ReportStream::Close() {
  if (!piped_) {
    if (file_ != nullptr) std::fflush(file_);
    file_ = nullptr;
    return;
  }
  std::fclose(file_);
  file_ = nullptr;
  piped_ = false;
  writer_.join();
}

}  // namespace quillet
