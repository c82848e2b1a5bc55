#pragma once
// Waiting on a program the test started: woken by the program's own output
// (the files it writes), judged by its progress (how long it has been
// silent), and explained when it comes to its limit (the tail of its log,
// its hang log and the state of each of its threads).
#include "tests/support/TestLimits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace Kernova::Test {

// The last `lines` lines of `text`.
inline std::string tailOf(const std::string& text, int lines)
{
    // `end` is where the lines counted so far begin.
    size_t end = text.size();
    if (end > 0 && text[end - 1] == '\n')
        --end;
    for (int i = 0; i < lines; ++i) {
        if (end == 0)
            return text;
        const size_t newline = text.rfind('\n', end - 1);
        if (newline == std::string::npos)
            return text;
        end = newline;
    }
    return text.substr(end + 1);
}

// What the kernel says of a process and each of its threads: run state,
// where a sleeping thread waits, the thread's name.
inline std::string processState(long long pid)
{
    namespace fs = std::filesystem;
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    std::error_code ec;
    if (pid <= 0 || !fs::exists(proc, ec))
        return "process " + std::to_string(pid) + ": gone\n";
    const auto firstLine = [](const fs::path& file) {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        return line;
    };
    std::ostringstream out;
    out << "process " << pid << ":\n";
    std::ifstream status(proc / "status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("State:", 0) == 0 || line.rfind("Threads:", 0) == 0 || line.rfind("VmRSS:", 0) == 0)
            out << "  " << line << "\n";
    for (const auto& task : fs::directory_iterator(proc / "task", ec)) {
        const std::string stat = firstLine(task.path() / "stat");
        // "tid (name) S ...": the state follows the name's closing bracket.
        const size_t close = stat.rfind(')');
        const std::string state = close != std::string::npos && close + 2 < stat.size() ? stat.substr(close + 2, 1) : "?";
        out << "  thread " << task.path().filename().string() << " " << firstLine(task.path() / "comm") << " "
            << state << " waits in " << firstLine(task.path() / "wchan") << "\n";
    }
    return out.str();
}

// Wakes a wait whenever a file in `folder` is written, created or renamed
// into it (inotify). Without a usable watch, waits wake every second.
class FolderWatch {
public:
    explicit FolderWatch(const std::filesystem::path& folder) : FolderWatch(std::vector<std::filesystem::path>{folder}) {}

    // Every folder of `folders` that exists; the first must exist. A folder
    // not made yet is watched through the nearest folder above it that is,
    // so its making wakes the wait too.
    explicit FolderWatch(const std::vector<std::filesystem::path>& folders)
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (size_t i = 0; m_fd >= 0 && i < folders.size(); ++i) {
            std::filesystem::path folder = folders[i];
            std::error_code ec;
            while (i > 0 && !folder.empty() && folder != folder.root_path() && !std::filesystem::is_directory(folder, ec))
                folder = folder.parent_path();
            const uint32_t events = IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM;
            if (::inotify_add_watch(m_fd, folder.c_str(), events) < 0 && i == 0) {
                ::close(m_fd);
                m_fd = -1;
            }
        }
    }
    ~FolderWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Runs the event loop (stand-in servers of the test answer meanwhile)
    // until a file changes or `ms` pass; true when a change ended it.
    bool waitForChange(int ms)
    {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(m_fd >= 0 ? ms : std::min(ms, 1000));
        bool changed = false;
        std::unique_ptr<QSocketNotifier> notifier;
        if (m_fd >= 0) {
            notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop, [this, &loop, &changed] {
                drain();
                changed = true;
                loop.quit();
            });
        }
        loop.exec();
        return changed;
    }

private:
    void drain()
    {
        char events[4096];
        while (::read(m_fd, events, sizeof events) > 0) {
        }
    }
    int m_fd = -1;
};

// Reads a growing file from where the last read ended.
class GrowingFile {
public:
    explicit GrowingFile(std::filesystem::path file) : m_file(std::move(file)) {}
    // The whole content; true when it grew since the last call.
    bool refresh()
    {
        std::ifstream in(m_file, std::ios::binary);
        if (!in)
            return false;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size < std::streamoff(m_text.size()))
            m_text.clear();  // written anew
        if (size == std::streamoff(m_text.size()))
            return false;
        in.seekg(std::streamoff(m_text.size()));
        m_text.append(std::istreambuf_iterator<char>(in), {});
        return true;
    }
    const std::string& text() const { return m_text; }

private:
    std::filesystem::path m_file;
    std::string m_text;
};

}  // namespace Kernova::Test
