// window-bench QUILLET_CONVERT FOLDER [RUNS [PAGES]]: drops PAGES (3,000)
// small pages on the real main window (run it offscreen) and times the
// batch from the drop to its last step in the log, against
// `quillet-convert -j 1` converting the same pages in a process of its
// own. The two take turns; it prints both medians in milliseconds and the
// median of the run-by-run ratios of the window's time to the command's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QMimeData>
#include <QUrl>

#include "bench/page_maker.h"
#include "window_qt/application_setup.h"
#include "window_qt/quillet_dlg.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<std::string> WritePages(const std::string& folder, int pages) {
  const std::string page = quillet::bench::CapturePage(quillet::ColourMode::Direct, false, 8, 8);
  std::vector<std::string> paths;
  for (int i = 0; i < pages; ++i) {
    paths.push_back(folder + "/page-" + std::to_string(i) + ".html");
    FILE* file = std::fopen(paths.back().c_str(), "wb");
    if (file == nullptr) return {};
    const bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
    if (std::fclose(file) != 0 || !written) return {};
  }
  return paths;
}

double TimeCommand(const std::string& command, const std::vector<std::string>& paths) {
  std::vector<char*> argv = {const_cast<char*>(command.c_str()), const_cast<char*>("-j"), const_cast<char*>("1")};
  for (const std::string& path : paths) argv.push_back(const_cast<char*>(path.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(open("/dev/null", O_WRONLY), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const double milliseconds = MillisecondsSince(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? milliseconds : -1;
}

double TimeWindow(quillet::CQuilletDlg& dialog, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint centre = dialog.rect().center();
  QEventLoop batch;
  QObject::connect(&dialog, &quillet::CQuilletDlg::BatchFinished, &batch, &QEventLoop::quit);
  const auto start = Clock::now();
  QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&dialog, &enter);
  QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&dialog, &drop);
  if (!dialog.IsBatchRunning()) return -1;
  batch.exec();
  return MillisecondsSince(start);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  quillet::PrepareApplication();
  if (argc < 3) {
    std::fprintf(stderr, "usage: window-bench QUILLET_CONVERT FOLDER [RUNS [PAGES]]\n");
    return 2;
  }
  const std::string command = argv[1];
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const int pages = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3000;
  const std::vector<std::string> paths = WritePages(argv[2], pages);
  if (paths.empty()) return 1;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));

  quillet::CQuilletDlg dialog;
  dialog.show();
  QApplication::processEvents();
  // One unmeasured turn each: both then replace bitmaps that are there.
  if (TimeCommand(command, paths) < 0 || TimeWindow(dialog, urls) < 0) return 1;
  std::vector<double> window_times, command_times, ratios;
  for (int run = 0; run < runs; ++run) {
    const double command_ms = TimeCommand(command, paths);
    const double window_ms = TimeWindow(dialog, urls);
    if (command_ms <= 0 || window_ms < 0) return 1;
    command_times.push_back(command_ms);
    window_times.push_back(window_ms);
    ratios.push_back(window_ms / command_ms);
  }
  std::printf("%.0f %.0f %.2f\n", Median(window_times), Median(command_times), Median(ratios));
  return 0;
}
