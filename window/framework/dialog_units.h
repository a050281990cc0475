// Dialog units scale a layout with its font: a horizontal unit is a quarter
// of the font's average character width, a vertical unit an eighth of its
// character height.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include "window/framework/dialog_template.h"

namespace quillet {

// The average character width (cx) and height (cy) of a font, in pixels.
struct DialogBaseUnits {
  int cx = 0;
  int cy = 0;
};

// The average width is that of the 52 Latin letters, rounded to the
// nearest pixel, so that layouts come out as on the platform they were
// drawn for.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// x * cx / 4 and y * cy / 8, for position and size alike.
QRect MapDialogRect(const DialogRect& rect, DialogBaseUnits units);
QSize MapDialogSize(int width, int height, DialogBaseUnits units);

}  // namespace quillet
