#include "window_qt/dialog_layout.h"

#include <functional>

#include <QEvent>
#include <QFontMetrics>
#include <QMargins>
#include <QWindow>

namespace quillet {

namespace {

Qt::WindowFlags WindowFlagsFor(std::uint32_t style) {
  // A window of its own gets a taskbar button; a plain dialog belongs to
  // the window that opened it.
  Qt::WindowFlags flags = (style & window_style::kAppWindow) ? Qt::Window : Qt::Dialog;
  // Only the hints below, nothing the window manager would add by itself:
  // no maximize box and no sizing border.
  flags |= Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
  if (style & window_style::kCaption) flags |= Qt::WindowTitleHint;
  if (style & window_style::kSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & window_style::kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  if (style & window_style::kSystemModal) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

// Events after which the window manager may have framed the window: it
// sends no event of its own for that.
bool TellsOfTheFrame(QEvent::Type type) {
  return type == QEvent::Move || type == QEvent::Paint || type == QEvent::WindowActivate;
}

QMargins FrameMarginsOf(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle != nullptr ? handle->frameMargins() : QMargins();
}

// Centres its window when it is first shown, and again whenever the
// frame's margins have changed since the last centring: that is how the
// window manager's late word on the frame arrives. A move by the user
// keeps the margins, so it stays where the user put it.
class FrameCentring : public QObject {
 public:
  FrameCentring(QWidget& window, std::function<QRect()> area)
      : QObject(&window), window_(window), area_(std::move(area)) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_) return false;
    if (event->type() == QEvent::Show && !shown_) {
      shown_ = true;
      Centre();
    } else if (shown_ && TellsOfTheFrame(event->type()) && FrameMarginsOf(window_) != centred_with_) {
      Centre();
    }
    return false;
  }

 private:
  void Centre() {
    centred_with_ = FrameMarginsOf(window_);
    QRect frame = window_.frameGeometry();
    frame.moveCenter(area_().center());
    // A window's position is that of its frame.
    window_.move(frame.topLeft());
  }

  QWidget& window_;
  std::function<QRect()> area_;
  QMargins centred_with_;
  bool shown_ = false;
};

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters_width =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(letters_width / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const DialogRect& rect, DialogBaseUnits units) {
  return {rect.x * units.cx / 4, rect.y * units.cy / 8, rect.width * units.cx / 4, rect.height * units.cy / 8};
}

QString TemplateText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void LayOutDialog(QDialog& dialog, const DialogTemplate& layout, std::span<QWidget* const> controls) {
  dialog.setWindowTitle(TemplateText(layout.caption));
  QFont font(TemplateText(layout.font_face), layout.font_points);
  // Where the face is missing, the platform's sans font takes its place.
  font.setStyleHint(QFont::SansSerif);
  dialog.setFont(font);
  dialog.setWindowFlags(WindowFlagsFor(layout.style));
  dialog.setAcceptDrops(layout.style & window_style::kAcceptFiles);
  const DialogBaseUnits units = BaseUnitsOf(dialog.font());
  dialog.setFixedSize(MapDialogRect({0, 0, layout.width, layout.height}, units).size());

  for (std::size_t i = 0; i < controls.size() && i < layout.controls.size(); ++i) {
    const ControlTemplate& control = layout.controls[i];
    QWidget* widget = controls[i];
    widget->setGeometry(MapDialogRect(control.rect, units));
    if (!(control.style & control_style::kTabStop)) {
      widget->setFocusPolicy(Qt::FocusPolicy(widget->focusPolicy() & ~Qt::TabFocus));
    }
    if (control.id != resource_id::kNoControl) widget->setObjectName(ControlObjectName(control.id));
  }
}

QString ControlObjectName(int id) { return QStringLiteral("control-%1").arg(id); }

void KeepCentredOn(QWidget& window, std::function<QRect()> area) { new FrameCentring(window, std::move(area)); }

}  // namespace quillet
