#include "window_qt/quillet_dlg.h"

#include <QContextMenuEvent>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "resources/window_texts.h"
#include "window_qt/about_dlg.h"
#include "window_qt/dialog_layout.h"
#include "window_qt/log_box.h"
#include "window_qt/app_icon.h"
#include "resources/dialog_templates.h"
#include "window_qt/smooth_progress_bar.h"

namespace quillet {


MainDialogSetup ProgramSetup() {
  return {TemplateText(kAboutMenuText),
          [](const std::vector<std::string>& paths, BatchObserver& observer) { RunDropBatch(paths, observer); }};
}

CQuilletDlg::CQuilletDlg(QWidget* parent) : CQuilletDlg(ProgramSetup(), parent) {}

CQuilletDlg::CQuilletDlg(const MainDialogSetup& setup, QWidget* parent)
    : QDialog(parent), icon_(LoadAppIcon()), batch_(setup.run_batch) {
  const auto& controls = kMainDialogTemplate.controls;
  // Created in the template's order, which is the Tab order.
  end_ = new QPushButton(TemplateText(controls[0].text), this);
  end_->setDefault(true);
  auto* drop_area = new QGroupBox(TemplateText(controls[1].text), this);  // shows "&&" as "&"
  drop_area->setAlignment(Qt::AlignHCenter);
  log_ = new LogBox(this);
  progress_ = NewSmoothProgressBar(this);
  QWidget* const placed[] = {end_, drop_area, log_, progress_};
  LayOutDialog(*this, kMainDialogTemplate, placed);
  KeepCentredOn(*this, [this] { return screen()->availableGeometry(); });
  connect(end_, &QPushButton::clicked, this, &QDialog::accept);
  connect(log_, &LogBox::LineDoubleClicked, this, &CQuilletDlg::OnLogLineDoubleClicked);
  ConnectBatch();
  OnInitDialog(setup.about_entry);
}

CQuilletDlg::~CQuilletDlg() {
  // No step of a batch may reach the window once it is going.
  batch_.disconnect(this);
}

void CQuilletDlg::OnInitDialog(const QString& about_entry) {
  AddAboutEntry(about_entry);
  setWindowIcon(icon_);
  log_->setPlainText(QString::fromStdString(WelcomeText()));
  end_->setFocus();
}

void CQuilletDlg::AddAboutEntry(const QString& text) {
  if (text.isEmpty()) return;
  system_menu_.AppendSeparator();
  system_menu_.AppendItem(resource_id::kAboutCommand, text);
}

QWidget* CQuilletDlg::GetDlgItem(int id) const { return DialogItem(*this, id); }

void CQuilletDlg::OnSysCommand(unsigned id) {
  switch (id & 0xFFF0) {
    case resource_id::kAboutCommand: {
      CAboutDlg about(this);
      about.exec();
      break;
    }
    case sys_command::kMinimize: showMinimized(); break;
    case sys_command::kClose: close(); break;
    default: break;
  }
}

void CQuilletDlg::contextMenuEvent(QContextMenuEvent* event) {
  system_menu_.Popup(*this, event->globalPos(), [this](unsigned id) { OnSysCommand(id); });
  event->accept();
}

void CQuilletDlg::paintEvent(QPaintEvent* /*event*/) { OnPaint(); }

// Qt has filled the background before the paint event; a minimized window
// shows the icon centred on it.
void CQuilletDlg::OnPaint() {
  if (!isMinimized()) return;
  QPainter dc(this);
  // The background under the icon is erased as for any minimized window.
  dc.fillRect(rect(), palette().window());
  const int size = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
  const int x = (width() - size + 1) / 2;
  const int y = (height() - size + 1) / 2;
  dc.drawPixmap(x, y, icon_.pixmap(size, size));
}

QIcon CQuilletDlg::OnQueryDragIcon() const { return icon_; }

void CQuilletDlg::done(int result) {
  if (!batch_.IsRunning()) {
    QDialog::done(result);
    return;
  }
  ending_ = result;
  batch_.Stop();
}

}  // namespace quillet
