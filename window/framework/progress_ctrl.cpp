/*
 * Supplies the progress bar control for dialog templates and the wrapper that drives it.
 * InitCommonControlsEx registers the factory, which must happen before a template naming the class
 * is built. The factory gives smooth bars their own style, while CProgressCtrl only forwards to
 * the bar attached to it and does nothing without one.
 */
#include "window/framework/progress_ctrl.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionProgressBar>

#include "window/framework/control_classes.h"
#include "window/framework/dialog_template.h"

namespace quillet {

namespace {

// Draws the filled part of a progress bar as one solid block; the rest of
// the bar is left to the application's style.
class SmoothProgressStyle : public QProxyStyle {
 public:
  // Building from the style's name creates a separate base instance; passing the application's
  // style object would make this proxy its owner.
  SmoothProgressStyle() : QProxyStyle(QApplication::style()->name()) {}

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
    if (element != CE_ProgressBarContents || bar == nullptr) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    painter->fillRect(FilledPart(*bar), bar->palette.brush(QPalette::Highlight));
  }

 private:
  static QRect FilledPart(const QStyleOptionProgressBar& bar) {
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    // Works in 64 bits so that extreme ranges cannot overflow, and clamps a position below the
    // minimum to zero.
    const qint64 done = qBound<qint64>(0, qint64(bar.progress) - bar.minimum, range);
    if (range <= 0) return {};
    QRect filled = bar.rect;
    // A bar 200 pixels wide at 25 of 0 to 100 fills 200 * 25 / 100 = 50 pixels.
    filled.setWidth(static_cast<int>(filled.width() * done / range));
    return filled;
  }
};

QWidget* CreateProgressBar(const ControlTemplate& control, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setTextVisible(false);
  bar->setRange(0, 100);
  bar->setValue(0);
  if (control.style & control_style::kSmooth) {
    auto* style = new SmoothProgressStyle;
    // setStyle does not take ownership, so the bar is made the parent and deletes the style with
    // itself.
    style->setParent(bar);
    bar->setStyle(style);
  }
  return bar;
}

}  // namespace

void InitCommonControlsEx(std::uint32_t classes) {
  if (classes & common_controls::kProgressClass) RegisterControlClass(kProgressClassName, &CreateProgressBar);
}

void CProgressCtrl::SetRange32(int lower, int upper) {
  if (bar_) bar_->setRange(lower, upper);
}

void CProgressCtrl::SetPos(int position) {
  if (bar_) bar_->setValue(position);
}

void CProgressCtrl::UpdateWindow() {
  if (bar_) bar_->repaint();
}

}  // namespace quillet
