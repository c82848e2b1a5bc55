// The application log reduced to nothing for fuzzing: the parser's WARN lines
// would otherwise cost more than the parse itself.
#include "platform/Logger.h"

Logger::Logger() = default;
Logger::~Logger() = default;

Logger& Logger::getInstance()
{
    static Logger instance;
    return instance;
}

void Logger::log(std::string_view, std::string_view, std::string_view) {}
