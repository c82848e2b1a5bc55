#pragma once

// What the benchmarks that start the real program on a display share: a
// private set of XDG folders (an empty profile), starting a program there,
// the times of its log lines, its resident memory and processor time, and
// the load average of the machine.

#include "bench/StopSignals.h"
#include "tests/support/EndWithStarter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace KernovaBench {

namespace fs = std::filesystem;

// Milliseconds since the epoch, on the clock the program's log uses.
// Whether the benchmark can start the program: a display and an executable.
// Says why not on standard error.
inline bool canStartProgram(const char* bench, const std::string& program)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "%s needs a display: run it under xvfb-run -a -s \"-screen 0 1920x1080x24\"\n", bench);
        return false;
    }
    if (::access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no program at %s (build the target kernova, or pass --program)\n", program.c_str());
        return false;
    }
    return true;
}

inline double epochMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

inline void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// "load average: a, b, c" as the machine reports it now.
inline std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    in >> one >> five >> fifteen;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", one, five, fifteen);
    return text;
}

// An unused loopback port, so that the program's connector server never
// meets another instance's.
inline int freeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// A home of its own with every XDG folder inside it, removed at the end
// unless kept.
class PrivateProfile {
public:
    explicit PrivateProfile(const std::string& name)
    {
        std::string root = (fs::temp_directory_path() / ("kernova-bench-" + name + "-XXXXXX")).string();
        if (::mkdtemp(root.data()) == nullptr)
            throw std::runtime_error("could not make a private folder");
        m_root = root;
        m_removeOnStop = std::make_unique<StopSignals::RemoveOnStop>(m_root.string());
        for (const char* sub : {"home", "home/.config", "home/.local/share", "home/.cache", "state", "runtime"})
            fs::create_directories(m_root / sub);
        fs::permissions(m_root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    ~PrivateProfile()
    {
        if (!m_keep) {
            std::error_code ec;
            fs::remove_all(m_root, ec);
        }
    }
    PrivateProfile(const PrivateProfile&) = delete;
    PrivateProfile& operator=(const PrivateProfile&) = delete;

    void keep()
    {
        m_keep = true;
        m_removeOnStop.reset();
    }
    fs::path root() const { return m_root; }
    fs::path home() const { return m_root / "home"; }
    fs::path config() const { return home() / ".config"; }
    fs::path data() const { return home() / ".local/share"; }
    fs::path cache() const { return home() / ".cache"; }
    fs::path state() const { return m_root / "state"; }
    fs::path runtime() const { return m_root / "runtime"; }

    // The environment of a program started in this profile: the caller's,
    // with HOME and the XDG folders replaced.
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const
    {
        static const char* replaced[] = {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                                         "XDG_STATE_HOME=", "XDG_RUNTIME_DIR=", "KERNOVA_LIVE=", "QT_QPA_PLATFORM="};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            bool skip = false;
            for (const char* r : replaced)
                skip = skip || std::strncmp(*e, r, std::strlen(r)) == 0;
            if (!skip)
                env.emplace_back(*e);
        }
        env.push_back("HOME=" + home().string());
        env.push_back("XDG_CONFIG_HOME=" + config().string());
        env.push_back("XDG_DATA_HOME=" + data().string());
        env.push_back("XDG_CACHE_HOME=" + cache().string());
        env.push_back("XDG_STATE_HOME=" + state().string());
        env.push_back("XDG_RUNTIME_DIR=" + runtime().string());
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

private:
    fs::path m_root;
    std::unique_ptr<StopSignals::RemoveOnStop> m_removeOnStop;
    bool m_keep = false;
};

// A child process started with an environment of its own; ended with
// SIGTERM (then SIGKILL) when dropped.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& output)
    {
        m_started = epochMs();
        const pid_t starter = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            Kernova::Test::endWithStarter(starter);
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
                ::close(fd);
            }
            std::vector<char*> args, envp;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            for (const auto& e : env)
                envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        if (m_pid > 0)
            StopSignals::endOnStop(m_pid);
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    double startedAtEpochMs() const { return m_started; }
    bool running()
    {
        if (m_pid <= 0)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            StopSignals::forgetChild(m_pid);
            m_pid = -1;
            return false;
        }
        return true;
    }
    // SIGTERM, up to `graceMs` for the exit, then SIGKILL.
    void stop(int graceMs = 15000)
    {
        if (!running())
            return;
        ::kill(m_pid, SIGTERM);
        for (int waited = 0; waited < graceMs; waited += 50) {
            if (!running())
                return;
            sleepMs(50);
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        StopSignals::forgetChild(m_pid);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    double m_started = 0;
};

// Resident memory of a process in bytes (VmRSS), 0 when it is gone.
inline long long residentBytes(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024LL;
    return 0;
}

// One field of /proc/PID/status given in kB ("RssAnon:", "RssFile:"), in
// bytes; 0 when absent.
inline long long statusBytes(pid_t pid, const std::string& field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atoll(line.c_str() + field.size()) * 1024LL;
    return 0;
}

// Processor time the process has used so far, in milliseconds.
inline double processorMs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return (utime + stime) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// One line of the program's log: when (epoch ms) and what.
struct LogLine {
    double atMs = 0;
    std::string text;
};

// The lines of a log written as "[YYYY-MM-DD HH:MM:SS.mmm] [LEVEL] text",
// local time.
inline std::vector<LogLine> readLog(const fs::path& file)
{
    std::vector<LogLine> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::tm tm{};
        int ms = 0;
        if (line.size() < 26 || line[0] != '[')
            continue;
        if (std::sscanf(line.c_str(), "[%d-%d-%d %d:%d:%d.%d]", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                        &tm.tm_min, &tm.tm_sec, &ms)
            != 7)
            continue;
        tm.tm_year -= 1900;
        tm.tm_mon -= 1;
        tm.tm_isdst = -1;
        const double at = static_cast<double>(std::mktime(&tm)) * 1000.0 + ms;
        lines.push_back({at, line.substr(std::min<std::size_t>(line.size(), 26))});
    }
    return lines;
}

// The first line holding `text`, if any.
inline std::optional<LogLine> firstLine(const std::vector<LogLine>& lines, const std::string& text)
{
    for (const auto& l : lines)
        if (l.text.find(text) != std::string::npos)
            return l;
    return std::nullopt;
}

// Runs a shell command; its wall time in milliseconds, -1 when it failed.
inline double timeShell(const std::string& command)
{
    const double start = epochMs();
    const int rc = std::system(command.c_str());
    return rc == 0 ? epochMs() - start : -1.0;
}

inline std::string shellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The newest modification time (epoch ms) of any file under `folder`; 0
// when there is none.
inline double newestWriteMs(const fs::path& folder)
{
    double newest = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            newest = std::max(newest, st.st_mtim.tv_sec * 1000.0 + st.st_mtim.tv_nsec / 1e6);
    }
    return newest;
}

// The program built beside the benchmarks, unless --program names one.
inline std::string defaultProgram(const char* argv0)
{
    std::error_code ec;
    const fs::path self = fs::canonical("/proc/self/exe", ec);
    (void)argv0;
    return (self.parent_path().parent_path() / "app" / "kernova").string();
}

inline void writeConnectorPort(const PrivateProfile& profile)
{
    fs::create_directories(profile.config() / "Kernova");
    std::ofstream(profile.config() / "Kernova" / "Kernova.conf") << "[General]\nipcPort=" << freeLoopbackPort()
                                                                 << "\n";
}

}  // namespace KernovaBench
