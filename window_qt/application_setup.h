// What the program sets up before its first window, and what it answers
// before it needs a display at all.
#pragma once

#include <string>
#include <vector>

namespace quillet {

// The look and names every window of the program shares: the classic,
// unthemed style with its own palette, the program's name and version,
// and where its settings are kept. Needs a QApplication.
void PrepareApplication();

// What the command line asks of the window.
struct WindowCommandLine {
  enum class Request { OpenWindow, Help, Version, Mistake };
  Request request = Request::OpenWindow;
  // The files to convert at once, as a drop of them: the file system's
  // bytes, made absolute as a file manager hands them over.
  std::vector<std::string> files;
  // What was wrong with the command line, for Request::Mistake.
  std::string mistake;
};

// Reads `quillet [--help | --version] [--] [FILE]...`: arguments[0] is the
// program's name; `folder` makes relative names absolute. Help and version
// are answered whatever else the line holds.
WindowCommandLine ReadWindowCommandLine(const std::vector<std::string>& arguments, const std::string& folder);

std::string WindowUsageText();
std::string WindowVersionText();

}  // namespace quillet
