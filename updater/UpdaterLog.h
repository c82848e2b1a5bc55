#pragma once

// The updater's log: "$XDG_STATE_HOME/Kernova/Kernova_Updater.log" (0600),
// opened for appending without following links, started afresh once it has
// grown past 1 MiB. Every line carries the local time.

#include <string_view>

namespace Kernova::Updater {

void logLine(std::string_view text);

}  // namespace Kernova::Updater
