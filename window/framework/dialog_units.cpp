/*
 * Converts template layouts to pixels by measuring the font once and scaling every coordinate with
 * the result.
 */
#include "window/framework/dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace quillet {

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters_width =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Dividing by 26 gives twice the average, so adding 1 and halving rounds: 338 gives 13, then 7.
  return {(letters_width / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const DialogRect& rect, DialogBaseUnits units) {
  return {rect.x * units.cx / 4, rect.y * units.cy / 8, rect.width * units.cx / 4,
          rect.height * units.cy / 8};
}

QSize MapDialogSize(int width, int height, DialogBaseUnits units) {
  return {width * units.cx / 4, height * units.cy / 8};
}

}  // namespace quillet
