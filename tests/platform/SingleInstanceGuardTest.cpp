#include "platform/SingleInstanceGuard.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using Kernova::Platform::SingleInstanceGuard;
namespace fs = std::filesystem;

namespace {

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
    T result{};
    std::atomic<bool> done{false};
    std::thread t([&] {
        result = work();
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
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
    std::memcpy(addr.sun_path, p.constData(), static_cast<size_t>(p.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "<no connection>";
    }
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string reply;
    char buf[64];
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
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    SingleInstanceGuard guard(path);
    EXPECT_EQ(guard.acquire(), SingleInstanceGuard::Result::PrimaryAfterStale);
    struct stat st{};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "the new socket is private to the user";
}

TEST(SingleInstanceGuard, RefusesAFolderOthersCanEnter)
{
    const fs::path dir = Kernova::Test::makeTempDir("shared");
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all,
                    fs::perm_options::replace);
    SingleInstanceGuard guard(QString::fromStdString((dir / "instance.sock").string()));
    EXPECT_EQ(guard.acquire(), SingleInstanceGuard::Result::Unguarded);
    EXPECT_FALSE(fs::exists(dir / "instance.sock"));
}

// Starts that race each other end with exactly one instance holding the lock;
// every other one reaches it.
TEST(SingleInstanceGuard, RacingStartsElectOneInstance)
{
    const QString path = privateSocketPath();
    constexpr int kStarts = 6;
    std::vector<std::unique_ptr<SingleInstanceGuard>> guards;
    for (int i = 0; i < kStarts; ++i)
        guards.push_back(std::make_unique<SingleInstanceGuard>(path));
    std::vector<SingleInstanceGuard::Result> results(kStarts);
    std::atomic<int> primaries{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kStarts; ++i) {
        threads.emplace_back([&, i] {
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
        if (!serving && primaries == 1) {
            for (auto& g : guards)
                serving = g->startServing() || serving;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(primaries.load(), 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), SingleInstanceGuard::Result::Forwarded), kStarts - 1);
}
