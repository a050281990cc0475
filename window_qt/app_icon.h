// Icon 128, the application's icon, in the sizes the desktop asks for:
// from the title bar's 16 pixels to the 256 of large icon views.
#pragma once

#include <QIcon>

namespace quillet {

inline constexpr int kAppIconSizes[] = {16, 32, 48, 64, 128, 256};

QIcon LoadAppIcon();

}  // namespace quillet
