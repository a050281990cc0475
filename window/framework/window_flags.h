// What a dialog template's window style means for a Qt window.
#pragma once

#include <cstdint>

#include <Qt>

namespace quillet {

// The window's type and hints for window_style bits. A dialog has no
// maximize box and no sizing border: templates have no bits for them.
Qt::WindowFlags WindowFlagsFor(std::uint32_t style);

}  // namespace quillet
