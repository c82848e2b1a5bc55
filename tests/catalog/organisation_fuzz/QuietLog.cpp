// The log shorthands reduced to nothing for fuzzing.
#include "platform/Logger.h"

void logDebug(std::string_view, LogSource) {}
void logInfo(std::string_view, LogSource) {}
void logWarn(std::string_view, LogSource) {}
void logError(std::string_view, LogSource) {}
