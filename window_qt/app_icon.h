// Icon 128, the application's icon, in the sizes 16, 32 and 48.
#pragma once

#include <QIcon>

namespace quillet {

QIcon LoadAppIcon();

}  // namespace quillet
