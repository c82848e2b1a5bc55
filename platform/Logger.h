#pragma once

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

// The process-wide application log. Every subsystem writes through it, so it
// lives in the lowest layer. Lines at or above the minimum level go to
// debug.log; every line also goes to standard error (the debugger output).
class Logger {
public:
    static Logger& getInstance();

    // Opens the file when it is not open yet; idempotent while it is open.
    void init();

    // level is "DEBUG", "INFO", "WARN" or "ERROR"; any other string is
    // written as given and filtered as INFO. `component` names the logging
    // category the line belongs to (see platform/LogComponent.h): its rules
    // can drop the line, or let its debug lines through below the minimum
    // level.
    void log(std::string_view level, std::string_view message, std::string_view component = "app");

    // Whether a line of `level` from `component` is written to the file.
    bool writes(std::string_view level, std::string_view component) const;

    // Local time as YYYY-MM-DD HH:MM:SS.mmm.
    static std::string getCurrentTimestamp();

    // Maps a level string to its number (DEBUG 0 .. ERROR 3, others 1).
    static int levelNumber(std::string_view level);

    int minimumLevel() const { return m_minLevel.load(std::memory_order_relaxed); }
    // Path of the open log file, empty while closed.
    std::string filePath() const;

    // Flushes and closes the file (exit-time clean-up).
    void close();

    // For tests: a logger whose primary folder is `primaryDir` and whose
    // fallback folder is `fallbackDir` instead of the per-user state folder and
    // the per-user data folder.
    Logger(std::string primaryDir, std::string fallbackDir);
    ~Logger();

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    static constexpr unsigned long long kRotateAboveBytes = 5242880;  // 5 MiB

private:
    Logger();
    void openLocked();

    mutable std::recursive_mutex m_mutex;
    std::ofstream m_file;
    std::string m_path;
    std::string m_primaryDir;
    std::string m_fallbackDir;
    // Read without the lock by every log call; written only inside init().
    std::atomic<int> m_minLevel{2};
};

// The source file of a log call, filled in at the call site. Standard
// std::source_location needs a compiler builtin that the clang of the fuzzing
// builds lacks; __builtin_FILE works in both compilers.
struct LogSource {
    const char* file = "";
    static constexpr LogSource current(const char* caller = __builtin_FILE()) { return LogSource{caller}; }
    constexpr const char* file_name() const { return file; }
};

// Shorthands: logDebug("FontDatabase: opened ..."). The line's component is
// the folder of the calling source file.
void logDebug(std::string_view message, LogSource where = LogSource::current());
void logInfo(std::string_view message, LogSource where = LogSource::current());
void logWarn(std::string_view message, LogSource where = LogSource::current());
void logError(std::string_view message, LogSource where = LogSource::current());
