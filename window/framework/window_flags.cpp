#include "window/framework/window_flags.h"

#include "window/framework/dialog_template.h"

namespace quillet {

Qt::WindowFlags WindowFlagsFor(std::uint32_t style) {
  // A window of its own gets a taskbar button; a plain dialog belongs to
  // the window that opened it.
  Qt::WindowFlags flags = (style & window_style::kAppWindow) ? Qt::Window : Qt::Dialog;
  // Only the hints below, nothing the window manager would add by itself.
  flags |= Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
  if (style & window_style::kCaption) flags |= Qt::WindowTitleHint;
  if (style & window_style::kSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & window_style::kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  if (style & window_style::kSystemModal) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

}  // namespace quillet
