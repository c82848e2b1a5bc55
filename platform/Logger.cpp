/*
 * Writes timestamped log lines to a file and copies them to stderr. The free functions derive a
 * component from the calling source file and pass the line to one shared logger, which asks the
 * component's Qt logging category and its own minimum level whether the line belongs in the file.
 * The mutex guards the file and its path, and the file is opened on demand, so logging after a
 * close opens it again.
 */
#include "platform/Logger.h"

#include "platform/DataPaths.h"
#include "platform/LogComponent.h"

#include <QLoggingCategory>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The match is exact: "1" or "true" turns debug on, while "True" or "yes" does not.
bool debugRequested()
{
    const char* v = std::getenv("KERNOVA_DEBUG");
    if (!v)
        return false;
    const std::string_view s(v);
    return s == "1" || s == "true" || s == "TRUE" || s == "debug" || s == "DEBUG";
}

void writeDebuggerOutput(std::string_view level, std::string_view message)
{
    std::string line;
    // The 4 covers the brackets, the space and the newline: "INFO" with "ready" needs 4 + 5 + 4 =
    // 13 bytes. One fwrite per line keeps lines from different threads whole.
    line.reserve(level.size() + message.size() + 4);
    line.append("[").append(level).append("] ").append(message).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

Logger& Logger::getInstance()
{
    static Logger instance;
    instance.init();
    return instance;
}

Logger::Logger()
    : m_primaryDir(Kernova::Platform::ensureStateDirectory().string())
{
}

// An empty fallbackDir makes openLocked use the default data folder when the primary file cannot
// be opened.
Logger::Logger(std::string primaryDir, std::string fallbackDir)
    : m_primaryDir(std::move(primaryDir)), m_fallbackDir(std::move(fallbackDir))
{
}

Logger::~Logger()
{
    close();
}

void Logger::init()
{
    std::lock_guard lock(m_mutex);
    openLocked();
}

// Needs m_mutex held. It runs before each file write and returns at once while the file is open.
void Logger::openLocked()
{
    if (m_file.is_open())
        return;
    if (debugRequested())
        m_minLevel = 0;

    std::error_code ec;
    const fs::path primary = fs::path(m_primaryDir) / "debug.log";
    // Only the primary file is rotated, and only when opened.
    const auto size = fs::file_size(primary, ec);
    // ec must be tested first: for a missing file file_size returns the largest possible value,
    // which would pass the size test.
    if (!ec && size > kRotateAboveBytes) {
        const fs::path old = fs::path(m_primaryDir) / "debug.log.old";
        // Only one old log is kept. If the rename fails, the open below simply goes on appending
        // to the large file.
        fs::remove(old, ec);
        fs::rename(primary, old, ec);
    }
    m_file.open(primary, std::ios::out | std::ios::app | std::ios::binary);
    if (m_file.is_open()) {
        m_path = primary.string();
    } else {
        fs::path dir = m_fallbackDir.empty() ? Kernova::Platform::defaultDataDirectory()
                                             : fs::path(m_fallbackDir);
        fs::create_directories(dir, ec);
        const fs::path fallback = dir / "debug.log";
        m_file.clear();
        m_file.open(fallback, std::ios::out | std::ios::app | std::ios::binary);
        if (m_file.is_open())
            m_path = fallback.string();
    }
    if (m_file.is_open()) {
        m_file << '[' << getCurrentTimestamp() << "] [INFO] Kernova Session Started\n";
        m_file.flush();
    }
}

// Names are case-sensitive, and an unknown one counts as INFO.
int Logger::levelNumber(std::string_view level)
{
    if (level == "DEBUG")
        return 0;
    if (level == "INFO")
        return 1;
    if (level == "WARN")
        return 2;
    if (level == "ERROR")
        return 3;
    return 1;
}

bool Logger::writes(std::string_view level, std::string_view component) const
{
    const QLoggingCategory& category = Kernova::Platform::logCategory(component);
    const int number = levelNumber(level);
    const bool allowed = number == 0   ? category.isDebugEnabled()
                         : number == 1 ? category.isInfoEnabled()
                         : number == 2 ? category.isWarningEnabled()
                                       : category.isCriticalEnabled();
    // A component whose debug lines were turned on writes every line its
    // rules allow, below the minimum level too.
    if (category.isDebugEnabled())
        return allowed;
    // Debug is off in this category here, so number == 0 skips the category's answer: with the
    // minimum at 0, DEBUG lines are written even though the category refuses them. Other levels
    // must pass both tests.
    return number >= m_minLevel.load(std::memory_order_relaxed) && (number == 0 || allowed);
}

void Logger::log(std::string_view level, std::string_view message, std::string_view component)
{
    if (!writes(level, component)) {
        // A line kept out of the file still reaches stderr.
        writeDebuggerOutput(level, message);
        return;
    }
    std::lock_guard lock(m_mutex);
    openLocked();
    if (m_file.is_open()) {
        // The timestamp is taken under the lock so lines stay in time order.
        m_file << '[' << getCurrentTimestamp() << "] [" << level << "] " << message << '\n';
        m_file.flush();
    }
    writeDebuggerOutput(level, message);
}

std::string Logger::getCurrentTimestamp()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Whole seconds are split off so the rest gives the milliseconds: 12.007 s becomes 12 and 7,
    // printed as ".007".
    const auto secs = time_point_cast<seconds>(now);
    const auto ms = duration_cast<milliseconds>(now - secs).count();
    const std::time_t t = system_clock::to_time_t(secs);
    std::tm local{};
    // localtime_r fills our own struct, whereas localtime shares one buffer between threads.
    localtime_r(&t, &local);
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    char out[40];
    std::snprintf(out, sizeof out, "%.*s.%03d", static_cast<int>(n), buf, static_cast<int>(ms));
    return out;
}

// Empty while no file is open; asking does not open one.
std::string Logger::filePath() const
{
    std::lock_guard lock(m_mutex);
    return m_file.is_open() ? m_path : std::string();
}

void Logger::close()
{
    std::lock_guard lock(m_mutex);
    if (m_file.is_open()) {
        m_file.flush();
        m_file.close();
    }
    m_path.clear();
}

// The folder nearest the file decides the component, so a call from "platform/X.cpp" logs under
// "platform".
void logDebug(std::string_view message, LogSource where)
{
    Logger::getInstance().log("DEBUG", message, Kernova::Platform::logComponentOfSource(where.file_name()));
}
void logInfo(std::string_view message, LogSource where)
{
    Logger::getInstance().log("INFO", message, Kernova::Platform::logComponentOfSource(where.file_name()));
}
void logWarn(std::string_view message, LogSource where)
{
    Logger::getInstance().log("WARN", message, Kernova::Platform::logComponentOfSource(where.file_name()));
}
void logError(std::string_view message, LogSource where)
{
    Logger::getInstance().log("ERROR", message, Kernova::Platform::logComponentOfSource(where.file_name()));
}
