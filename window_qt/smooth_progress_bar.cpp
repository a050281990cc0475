/*
 * Builds a progress bar whose own proxy style paints the contents as one rectangle and passes
 * other elements to the base style.
 */
#include "window_qt/smooth_progress_bar.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionProgressBar>

namespace quillet {

namespace {

class SmoothProgressStyle : public QProxyStyle {
 public:
  // Built from the style's name, because a proxy given the application's style object itself would
  // take ownership of it.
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
  // Width 200, range 0 to 50 and progress 20 give 200 * 20 / 50 = 80; the 64-bit product cannot
  // overflow. An empty range fills nothing.
  static QRect FilledPart(const QStyleOptionProgressBar& bar) {
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    const qint64 done = qBound<qint64>(0, qint64(bar.progress) - bar.minimum, range);
    if (range <= 0) return {};
    QRect filled = bar.rect;
    filled.setWidth(static_cast<int>(filled.width() * done / range));
    return filled;
  }
};

}  // namespace

QProgressBar* NewSmoothProgressBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setTextVisible(false);
  bar->setRange(0, 100);
  bar->setValue(0);
  auto* style = new SmoothProgressStyle;
  // setStyle takes no ownership, so the bar is made the parent that deletes the style.
  style->setParent(bar);
  bar->setStyle(style);
  return bar;
}

}  // namespace quillet
