/*
 * Gives the application its names and look, and turns the command line into a request with
 * absolute file paths. Reading the line needs no QApplication, so help, version and mistakes can
 * be answered before one exists.
 */
#include "window_qt/application_setup.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace quillet {

namespace {

// With folder "/tmp", "a.html" becomes "/tmp/a.html"; a folder that already ends in a slash gets
// no second one. An empty folder leaves the path relative.
std::string Absolute(const std::string& path, const std::string& folder) {
  if (path.starts_with('/') || folder.empty()) return path;
  return folder.ends_with('/') ? folder + path : folder + '/' + path;
}

}  // namespace

void PrepareApplication() {
  QApplication::setApplicationName(QStringLiteral("Quillet"));
  QApplication::setOrganizationName(QStringLiteral("Quillet"));
  QApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("quillet"));
  // create returns null for a style it does not know; the default look then stays.
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
    QApplication::setStyle(classic);
    QApplication::setPalette(classic->standardPalette());
  }
}

WindowCommandLine ReadWindowCommandLine(const std::vector<std::string>& arguments, const std::string& folder) {
  WindowCommandLine line;
  bool options_end = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is taken as a file name, and so is everything after "--": "-- --help" names a
    // file.
    if (options_end || !argument.starts_with('-') || argument == "-") {
      line.files.push_back(Absolute(argument, folder));
    } else if (argument == "--") {
      options_end = true;
    } else if (argument == "--help" || argument == "-h") {
      return {WindowCommandLine::Request::Help, {}, {}};
    } else if (argument == "--version") {
      return {WindowCommandLine::Request::Version, {}, {}};
    } else if (line.mistake.empty()) {
      // The first mistake is kept and reading goes on, so "-x --help" still answers with Help.
      line.mistake = "unknown option " + argument;
    }
  }
  if (!line.mistake.empty()) line.request = WindowCommandLine::Request::Mistake;
  return line;
}

std::string WindowUsageText() {
  return "Usage: quillet [--] [FILE]...\n"
         "Opens the Quillet window. Capture pages dropped onto it, or given as\n"
         "FILEs, are converted into bitmaps beside them, with a report of every\n"
         "file in the window.\n"
         "\n"
         "  -h, --help     show this text and end\n"
         "      --version  show the version and end\n";
}

std::string WindowVersionText() { return "quillet " QUILLET_VERSION "\n"; }

}  // namespace quillet
