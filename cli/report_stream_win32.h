// Where quillet-convert's report goes on Windows. The report is UTF-8. A
// console shows it only right when given UTF-16, so for a console the text
// goes through a pipe to a thread that writes it with WriteConsoleW, and
// any file name shows as it is spelt. Redirected to a file or a pipe, the
// report stays the UTF-8 bytes the Linux build writes, line feeds as they
// are.
#pragma once

#include <windows.h>

#include <cstdio>
#include <thread>

namespace quillet {

class ReportStream {
 public:
  // `target` is a standard handle: a console, a file or a pipe.
  ReportStream(HANDLE target, std::FILE* standard);
  ~ReportStream() { Close(); }
  ReportStream(const ReportStream&) = delete;
  ReportStream& operator=(const ReportStream&) = delete;

  // The stream to write the report to.
  std::FILE* file() const { return file_; }
  // Ends the stream and waits until the console shows all of it.
  void Close();

 private:
  bool OpenPipeTo(HANDLE console);

  std::FILE* file_ = nullptr;
  bool piped_ = false;
  std::thread writer_;
};

}  // namespace quillet
