// The log shorthands reduced to nothing for fuzzing.
#include "platform/Logger.h"

void logDebug(std::string_view, std::source_location) {}
void logInfo(std::string_view, std::source_location) {}
void logWarn(std::string_view, std::source_location) {}
void logError(std::string_view, std::source_location) {}
