#include "window/framework/dialog.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "window/framework/control_classes.h"
#include "window/framework/dialog_units.h"
#include "window/framework/resource_module.h"
#include "window/framework/window_flags.h"

namespace quillet {

namespace {

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The files of a drag or drop that the window takes, accepting the event
// for them or refusing it. Files are only ever copied: accepting a move
// would let the source delete them.
std::vector<std::string> TakeFiles(QDropEvent& event) {
  std::vector<std::string> files;
  if (event.possibleActions() & Qt::CopyAction) files = DroppedLocalFiles(*event.mimeData());
  if (files.empty()) {
    event.ignore();
    return files;
  }
  event.setDropAction(Qt::CopyAction);
  event.accept();
  return files;
}

}  // namespace

CDialog::CDialog(int template_id, QWidget* parent) : QDialog(parent), template_id_(template_id) {}

bool CDialog::Create() {
  if (created_) return true;
  const DialogTemplate* dialog = CurrentResources().FindDialog(template_id_);
  if (dialog == nullptr || !BuildFromTemplate(*dialog)) return false;
  created_ = true;
  CenterWindow();
  if (OnInitDialog()) FocusFirstTabStop();
  return true;
}

int CDialog::DoModal() {
  if (!Create()) return -1;
  return exec();
}

bool CDialog::BuildFromTemplate(const DialogTemplate& dialog) {
  setWindowTitle(Utf8(dialog.caption));
  QFont dialog_font(Utf8(dialog.font_face), dialog.font_points);
  // Where the face is missing, the platform's sans font takes its place.
  dialog_font.setStyleHint(QFont::SansSerif);
  setFont(dialog_font);
  setWindowFlags(WindowFlagsFor(dialog.style));
  setFixedSize(MapDialogSize(dialog.width, dialog.height, BaseUnitsOf(font())));
  if (dialog.style & window_style::kSysMenu) {
    system_menu_ = std::make_unique<SystemMenu>(dialog.style & window_style::kMinimizeBox);
  }
  DragAcceptFiles(dialog.style & window_style::kAcceptFiles);
  return CreateControls(dialog);
}

bool CDialog::CreateControls(const DialogTemplate& dialog) {
  const DialogBaseUnits units = BaseUnitsOf(font());
  // Qt chains the focus in creation order, which is the template's order.
  for (const ControlTemplate& control : dialog.controls) {
    QWidget* widget = CreateControl(control, this);
    if (widget == nullptr) return false;
    widget->setGeometry(MapDialogRect(control.rect, units));
    if (!(control.style & control_style::kTabStop)) {
      widget->setFocusPolicy(Qt::FocusPolicy(widget->focusPolicy() & ~Qt::TabFocus));
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      const int id = control.id;
      connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    }
    items_.push_back({control.id, widget});
  }
  return true;
}

void CDialog::CenterWindow() {
  // The size of the window's frame is known once its platform window
  // exists; centring goes by the frame.
  winId();
  const QRect area = parentWidget() != nullptr ? parentWidget()->window()->frameGeometry()
                                               : screen()->availableGeometry();
  QRect frame = frameGeometry();
  frame.moveCenter(area.center());
  move(frame.topLeft());
}

void CDialog::FocusFirstTabStop() {
  for (const DialogItem& item : items_) {
    if (item.widget->focusPolicy() & Qt::TabFocus) {
      item.widget->setFocus();
      return;
    }
  }
}

QWidget* CDialog::GetDlgItem(int id) const {
  for (const DialogItem& item : items_) {
    if (item.id == id && id != kNoControlId) return item.widget;
  }
  return nullptr;
}

bool CDialog::UpdateData(bool save_and_validate) {
  CDataExchange dx{this, save_and_validate};
  DoDataExchange(&dx);
  return true;
}

// Qt keeps one icon per window and picks the size it needs from it, so the
// big and the small icon are one and the same.
void CDialog::SetIcon(const QIcon& icon, bool /*big*/) { setWindowIcon(icon); }

void CDialog::DragAcceptFiles(bool accept) { setAcceptDrops(accept); }

QSize CDialog::SystemIconSize() const {
  const int size = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
  return {size, size};
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CDialog::DoDataExchange(CDataExchange* /*dx*/) {}

void CDialog::OnOK() {
  if (UpdateData(true)) done(kIdOk);
}

void CDialog::OnCancel() { done(kIdCancel); }

void CDialog::OnCommand(int id) {
  if (id == kIdOk) OnOK();
  if (id == kIdCancel) OnCancel();
}

void CDialog::OnSysCommand(unsigned id, long long /*param*/) {
  switch (id & 0xFFF0) {
    case sys_command::kMinimize: showMinimized(); break;
    case sys_command::kClose: close(); break;
    default: break;
  }
}

// Qt has filled the background before the paint event: that is all a
// dialog paints of itself.
void CDialog::OnPaint() {}

void CDialog::OnDropFiles(DropHandle& drop) { DragFinish(drop); }

// Enter reaches the default button, which ends the dialog through
// OnCommand; Esc and the close box come here.
void CDialog::accept() { OnOK(); }
void CDialog::reject() { OnCancel(); }

void CDialog::paintEvent(QPaintEvent* /*event*/) { OnPaint(); }

void CDialog::contextMenuEvent(QContextMenuEvent* event) {
  if (system_menu_ == nullptr) {
    QDialog::contextMenuEvent(event);
    return;
  }
  system_menu_->Popup(*this, event->globalPos(), [this](unsigned id) { OnSysCommand(id, 0); });
  event->accept();
}

void CDialog::dragEnterEvent(QDragEnterEvent* event) { TakeFiles(*event); }

void CDialog::dragMoveEvent(QDragMoveEvent* event) { TakeFiles(*event); }

void CDialog::dropEvent(QDropEvent* event) {
  std::vector<std::string> files = TakeFiles(*event);
  if (files.empty()) return;
  DropHandle drop(std::move(files));
  OnDropFiles(drop);
}

}  // namespace quillet
