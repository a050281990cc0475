#include "window_qt/viewer_in_front.h"

#include <QEvent>
#include <QWindow>

namespace quillet {

namespace {

// The platform window's flags change on the fly, without hiding the
// window as a change of the widget's own flags would.
void SetStaysOnTop(QWidget& window, bool on_top) {
  if (QWindow* handle = window.windowHandle()) handle->setFlag(Qt::WindowStaysOnTopHint, on_top);
}

}  // namespace

ViewerInFront::ViewerInFront(QWidget& window) : QObject(&window), window_(window) {
  window.installEventFilter(this);
}

void ViewerInFront::StepBack() {
  if (!window_.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
  SetStaysOnTop(window_, false);
  // The viewer may be placed below the active window, which is this one
  // until the viewer takes over: below the others, it cannot cover it.
  window_.lower();
  stepped_back_ = true;
  left_ = false;
}

void ViewerInFront::StayOnTop() {
  if (!stepped_back_) return;
  stepped_back_ = false;
  SetStaysOnTop(window_, true);
}

bool ViewerInFront::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_ || !stepped_back_) return false;
  if (event->type() == QEvent::WindowDeactivate) left_ = true;
  if (event->type() == QEvent::WindowActivate && left_) StayOnTop();
  return false;
}

}  // namespace quillet
