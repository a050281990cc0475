// quillet [--help | --version] [--] [FILE]...: the window, converting the
// FILEs at once as a drop of them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <QApplication>

#include "conversion/files/posix/temporary_files_posix.h"
#include "window_qt/application_setup.h"
#include "window_qt/quillet_dlg.h"

namespace {

std::string CurrentFolder() {
  std::error_code error;
  return std::filesystem::current_path(error).string();
}

bool Answers(const quillet::WindowCommandLine& line) {
  using Request = quillet::WindowCommandLine::Request;
  if (line.request == Request::Help) std::fputs(quillet::WindowUsageText().c_str(), stdout);
  if (line.request == Request::Version) std::fputs(quillet::WindowVersionText().c_str(), stdout);
  return line.request == Request::Help || line.request == Request::Version;
}

// The platform's own words when it cannot open a window are a page of
// advice and an abort; without a display the user gets one line and
// exit status 1 instead. Qt's messages while it connects are held back.
bool g_display_unreachable = false;

void StartUpMessages(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
  if (message.contains(QLatin1String("could not connect to display"))) g_display_unreachable = true;
  if (type != QtFatalMsg) return;
  const bool no_display = g_display_unreachable || (std::getenv("DISPLAY") == nullptr &&
                                                    std::getenv("WAYLAND_DISPLAY") == nullptr);
  if (no_display) {
    std::fputs("quillet: no display to open the window on\n", stderr);
  } else {
    std::fprintf(stderr, "quillet: cannot open the window: %s\n", qPrintable(message.section('\n', 0, 0)));
  }
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Asked before the display is: help and version need none. Qt's own
  // options are still among the arguments here, so only these count.
  if (Answers(quillet::ReadWindowCommandLine({argv, argv + argc}, {}))) return 0;

  quillet::RemoveTemporaryFilesOnSignals();
  QtMessageHandler platform_messages = qInstallMessageHandler(StartUpMessages);
  QApplication application(argc, argv);
  qInstallMessageHandler(platform_messages);
  quillet::PrepareApplication();

  // Qt has taken its own options out of the arguments by now.
  quillet::WindowCommandLine line = quillet::ReadWindowCommandLine({argv, argv + argc}, CurrentFolder());
  if (line.request == quillet::WindowCommandLine::Request::Mistake) {
    std::fprintf(stderr, "quillet: %s (see quillet --help)\n", line.mistake.c_str());
    return 2;
  }

  quillet::CQuilletDlg dialog;
  QObject::connect(&dialog, &QDialog::finished, &application, &QApplication::quit);
  dialog.show();
  if (!line.files.empty()) dialog.OnDropFiles(std::move(line.files));
  return QApplication::exec();
}
