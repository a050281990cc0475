// A window that stays above the others would hide the viewer it opens for
// a converted file. While the viewer comes up the window steps back: it
// stops staying on top and goes below the other windows. It stays on top
// again as soon as the user comes back to it.
#pragma once

#include <QObject>
#include <QWidget>

namespace quillet {

class ViewerInFront : public QObject {
 public:
  // `window` stays on top by its flags; this watches its activation.
  explicit ViewerInFront(QWidget& window);

  // The window steps back for a viewer that is about to open.
  void StepBack();
  // The window stays on top again, if it stepped back.
  void StayOnTop();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  bool stepped_back_ = false;
  bool left_ = false;  // another window was active since the step back
};

}  // namespace quillet
