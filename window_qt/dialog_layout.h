// A Qt dialog laid out from its template: caption, font, window kind,
// fixed size, and every control where the template puts it in dialog
// units, so the layout scales with the font as the template means it to.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>

#include "resources/dialog_templates.h"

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

QString TemplateText(std::string_view utf8);

// Gives `dialog` the caption, font, window flags and fixed size of
// `layout`, and places `controls`, which stand in the template's order
// (and were created in it, which makes it the Tab order). A control with
// an id is named ControlObjectName(id), to be found by that name.
void LayOutDialog(QDialog& dialog, const DialogTemplate& layout, std::span<QWidget* const> controls);

// The object name of the control with id `id`.
QString ControlObjectName(int id);

// Centres `window` as a person sees it: its frame, title bar included,
// on the centre of `area` (a rectangle on the screen). The window manager
// tells the frame's size only once the window is shown, so the window is
// centred when it is shown and again when its frame becomes known, but
// never once the user has moved it.
void KeepCentredOn(QWidget& window, std::function<QRect()> area);

}  // namespace quillet
