// The progress bar (control 1003): a smooth bar without blocks or text.
#pragma once

#include <QProgressBar>

namespace quillet {

// A bar whose filled part is one solid block; the rest of it is drawn by
// the application's style.
QProgressBar* NewSmoothProgressBar(QWidget* parent);

}  // namespace quillet
