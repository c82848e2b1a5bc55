// The log shorthands over the fuzzers' silent logger, for targets that do not
// link the platform library.
#include "platform/Logger.h"

void logDebug(std::string_view message, LogSource) { Logger::getInstance().log("DEBUG", message); }
void logInfo(std::string_view message, LogSource) { Logger::getInstance().log("INFO", message); }
void logWarn(std::string_view message, LogSource) { Logger::getInstance().log("WARN", message); }
void logError(std::string_view message, LogSource) { Logger::getInstance().log("ERROR", message); }
