#pragma once

#include "platform/IdleSource.h"

#include <memory>

namespace Kernova::Platform {

// The idle time the X server's screen-saver extension keeps; nothing when
// there is no X display or it lacks the extension. Kept apart because the
// X11 headers define macros that clash with Qt's event names.
std::unique_ptr<IdleSource> openX11IdleTime();

}  // namespace Kernova::Platform
