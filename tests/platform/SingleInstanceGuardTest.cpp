/*
 * Drives the guard that lets one instance own a socket path while later starts hand it their
 * command. The owner answers from its Qt event loop, so a test that expects an answer calls
 * acquire, then startServing, and keeps processing events on the main thread while the other side
 * blocks on a thread of its own. Further tests cover leftovers of a dead owner, folders open to
 * others, simultaneous starts and owners that stay silent. Each test uses a fresh folder, so no
 * lock carries over.
 */
#include "platform/SingleInstanceGuard.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using Kernova::Platform::SingleInstanceGuard;
namespace fs = std::filesystem;

namespace {

// The folder mode is replaced outright, so it does not depend on the umask. A folder open to group
// or others would make acquire return Unguarded.
QString privateSocketPath()
{
    const fs::path dir = Kernova::Test::makeTempDir("instance");
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    return QString::fromStdString((dir / "instance.sock").string());
}

// Runs `work` on a thread while this (GUI) thread keeps its event loop going.
template <typename T>
T whileServing(const std::function<T()>& work)
{
    // Written by the worker and read after the join, which orders the two accesses without a lock.
    T result{};
    std::atomic<bool> done{false};
    std::thread t([&] {
        result = work();
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    // The 10 s limit ends only the event processing. The join still waits for `work`, so `work`
    // needs a bound of its own, such as the receive timeout in rawExchange.
    while (!done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    t.join();
    return result;
}

// Sends raw bytes and returns whatever the server answers before closing.
std::string rawExchange(const QString& path, const std::string& bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = path.toLocal8Bit();
    // The path must be shorter than `sun_path`, 108 bytes on Linux; the zeroed address then
    // supplies the terminating NUL.
    std::memcpy(addr.sun_path, p.constData(), static_cast<size_t>(p.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "<no connection>";
    }
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string reply;
    char buf[64];
    // Bounds each receive to 3 s. A timeout ends the read loop just as a closed connection does,
    // so the reply holds whatever arrived until then.
    timeval tv{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        reply.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return reply;
}

}  // namespace

TEST(SingleInstanceGuard, SecondStartReachesTheFirst)
{
    const QString path = privateSocketPath();
    SingleInstanceGuard first(path);
    ASSERT_EQ(first.acquire(), SingleInstanceGuard::Result::Primary);
    ASSERT_TRUE(first.startServing());
    QStringList received;
    QObject::connect(&first, &SingleInstanceGuard::commandReceived, [&](const QString& c) { received << c; });

    for (const char* command : {"restore", "toggle"}) {
        // Acquiring on this thread would leave nobody to run the event loop that `first` answers
        // from.
        const auto result = whileServing<SingleInstanceGuard::Result>([&] {
            SingleInstanceGuard second(path);
            return second.acquire(QString::fromLatin1(command));
        });
        EXPECT_EQ(result, SingleInstanceGuard::Result::Forwarded) << command;
    }
    EXPECT_EQ(received, (QStringList{"restore", "toggle"}));

    first.release();
    EXPECT_FALSE(fs::exists(path.toStdString())) << "release removes the lock";
    SingleInstanceGuard after(path);
    // Primary rather than PrimaryAfterStale, because release left no socket file behind to be
    // replaced.
    EXPECT_EQ(after.acquire(), SingleInstanceGuard::Result::Primary) << "a start after the first ended";
}

TEST(SingleInstanceGuard, OnlyFixedCommandsAreAccepted)
{
    const QString path = privateSocketPath();
    SingleInstanceGuard first(path);
    ASSERT_EQ(first.acquire(), SingleInstanceGuard::Result::Primary);
    ASSERT_TRUE(first.startServing());
    QStringList received;
    QObject::connect(&first, &SingleInstanceGuard::commandReceived, [&](const QString& c) { received << c; });

    struct Case { const char* name; std::string bytes; std::string reply; };
    // `restore now` starts with an accepted word, so matching by prefix would let it through. The
    // 200 bytes carry no newline, so the line never completes. `received` is checked after the
    // loop to show that the refused rows emitted no command either.
    const Case cases[] = {
        {"restore", "restore\n", "ok\n"},
        {"unknown word", "rm -rf ~\n", ""},
        {"command with extra text", "restore now\n", ""},
        {"overlong line", std::string(200, 'a'), ""},
    };
    for (const auto& c : cases) {
        const std::string reply = whileServing<std::string>([&] { return rawExchange(path, c.bytes); });
        EXPECT_EQ(reply, c.reply) << c.name;
    }
    EXPECT_EQ(received, QStringList{"restore"});
}

TEST(SingleInstanceGuard, StaleSocketIsReplaced)
{
    const QString path = privateSocketPath();
    {
        // A socket file whose owner is gone.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = path.toLocal8Bit();
        std::memcpy(addr.sun_path, p.constData(), static_cast<size_t>(p.size()));
        // Binding creates the file and closing the descriptor does not remove it, so the name
        // stays with nobody listening behind it.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    SingleInstanceGuard guard(path);
    EXPECT_EQ(guard.acquire(), SingleInstanceGuard::Result::PrimaryAfterStale);
    struct stat st{};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    // Octal 077 selects the group and other bits: mode 0700 gives 0, while 0755 would give 055 and
    // fail.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the new socket is private to the user";
}

TEST(SingleInstanceGuard, RefusesAFolderOthersCanEnter)
{
    const fs::path dir = Kernova::Test::makeTempDir("shared");
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all,
                    fs::perm_options::replace);
    SingleInstanceGuard guard(QString::fromStdString((dir / "instance.sock").string()));
    EXPECT_EQ(guard.acquire(), SingleInstanceGuard::Result::Unguarded);
    // Refusing must also leave nothing behind in the shared folder.
    EXPECT_FALSE(fs::exists(dir / "instance.sock"));
}

// Starts that race each other end with exactly one instance holding the lock;
// every other one reaches it.
TEST(SingleInstanceGuard, RacingStartsElectOneInstance)
{
    const QString path = privateSocketPath();
    constexpr int kStarts = 6;
    // Created on this thread because a QObject belongs to the thread that made it, and its events
    // are delivered by the loop below even though acquire runs elsewhere.
    std::vector<std::unique_ptr<SingleInstanceGuard>> guards;
    for (int i = 0; i < kStarts; ++i)
        guards.push_back(std::make_unique<SingleInstanceGuard>(path));
    std::vector<SingleInstanceGuard::Result> results(kStarts);
    std::atomic<int> primaries{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kStarts; ++i) {
        threads.emplace_back([&, i] {
            // Each thread writes its own element, so no lock is needed; the elements are read here
            // only after the joins.
            results[i] = guards[i]->acquire();
            if (results[i] == SingleInstanceGuard::Result::Primary)
                ++primaries;
            ++finished;
        });
    }
    // The winner answers once its event loop runs; the others wait for it.
    QElapsedTimer timer;
    timer.start();
    bool serving = false;
    while (finished < kStarts && timer.elapsed() < 15000) {
        // The atomic counter tells that a winner exists, but not which one, and `results` may
        // still be being written. So every guard is asked to serve. The call stands left of `||`
        // so that an earlier success does not skip the remaining guards.
        if (!serving && primaries == 1) {
            for (auto& g : guards)
                serving = g->startServing() || serving;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(primaries.load(), 1);
    // Of 6 starts, 1 is Primary, so 5 must be Forwarded; any other result among them fails the
    // count.
    EXPECT_EQ(std::count(results.begin(), results.end(), SingleInstanceGuard::Result::Forwarded), kStarts - 1);
}

namespace {

// A socket bound and listening at `path` that never accepts: an instance
// that is stopped or stuck. `backlog` 0 with `fill` makes its queue full.
struct SilentListener {
    int fd = -1;
    std::vector<int> queued;

    SilentListener(const QString& path, bool fill)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = path.toLocal8Bit();
        std::memcpy(addr.sun_path, p.constData(), static_cast<size_t>(p.size()));
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // With a backlog of 8 a later start can connect and then waits for an answer; with the
        // queue filled, connecting itself cannot complete.
        EXPECT_EQ(::listen(fd, fill ? 0 : 8), 0);
        // Queue connections until the kernel refuses more without waiting.
        for (int i = 0; fill && i < 64; ++i) {
            // Non-blocking, because connecting to a full queue would otherwise wait for an accept
            // that never comes. The failed connect marks the queue as full.
            const int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                ::close(c);
                break;
            }
            queued.push_back(c);
        }
    }
    ~SilentListener()
    {
        for (int c : queued)
            ::close(c);
        ::close(fd);
    }
};

}  // namespace

// A running instance that does not answer never blocks a later start: the
// start gives up at its deadline and says so. Each acquire runs on a thread
// of its own with a deadline, so the test ends even if one blocks.
TEST(SingleInstanceGuard, AnInstanceThatDoesNotAnswerIsReportedInTime)
{
    struct Case {
        const char* name;
        // The type-erased pointer lets a row return any kind of holder; destroying it runs the
        // matching cleanup.
        std::function<std::shared_ptr<void>(const QString& path)> make;
    };
    const std::vector<Case> cases = {
        {"listener that never accepts",
         [](const QString& path) { return std::make_shared<SilentListener>(path, false); }},
        {"listener with its queue full",
         [](const QString& path) { return std::make_shared<SilentListener>(path, true); }},
        {"start-up lock held by a stuck start",
         [](const QString& path) -> std::shared_ptr<void> {
             const int fd = ::open((path + ".lock").toLocal8Bit().constData(), O_RDWR | O_CREAT, 0600);
             // The lock belongs to this open file description, so another open of the same file
             // conflicts with it even within one process.
             EXPECT_EQ(::flock(fd, LOCK_EX), 0);
             // A shared_ptr built with a deleter runs it even for a null pointer, so the
             // descriptor is closed and the lock released when the holder goes.
             return std::shared_ptr<void>(nullptr, [fd](void*) { ::close(fd); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = privateSocketPath();
        const auto holder = c.make(path);

        struct Outcome {
            std::mutex mutex;
            std::condition_variable done;
            std::optional<SingleInstanceGuard::Result> result;
        };
        // Shared by value with the thread, because a detached starter can outlive this iteration
        // and must still find the mutex and result alive.
        auto outcome = std::make_shared<Outcome>();
        std::thread starter([outcome, path] {
            SingleInstanceGuard second(path);
            // The 300 ms handshake limit is what is tested; the 20 s wait below is a wide margin
            // that catches a hang, not a measure of punctuality.
            second.setHandshakeTimeout(300);
            const auto result = second.acquire();
            std::lock_guard lock(outcome->mutex);
            outcome->result = result;
            outcome->done.notify_all();
        });
        std::unique_lock lock(outcome->mutex);
        // The predicate also covers a start that stored its result before this wait began.
        const bool finished = outcome->done.wait_for(lock, std::chrono::seconds(20), [&] { return outcome->result.has_value(); });
        lock.unlock();
        if (!finished) {
            starter.detach();  // blocked for good: leave it, report the fault
            ADD_FAILURE() << "the second start is still blocked after 20 s";
            continue;
        }
        starter.join();
        EXPECT_EQ(*outcome->result, SingleInstanceGuard::Result::NotResponding);
    }
    EXPECT_NE(SingleInstanceGuard::notRespondingMessage().indexOf(QLatin1String("not responding")), -1);
}
