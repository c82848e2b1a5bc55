// The log shorthands reduced to nothing for fuzzing.
#include "platform/Logger.h"

void logDebug(std::string_view) {}
void logInfo(std::string_view) {}
void logWarn(std::string_view) {}
void logError(std::string_view) {}
