// The connector server over real loopback sockets: identification, framing,
// the token and the HTTP checks, polling, limits, start and stop.
#include "connectors/ConnectorToken.h"
#include "connectors/IPCServer.h"
#include "platform/Logger.h"
#include "tests/connectors/IpcTestPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <netinet/in.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using Kernova::Test::IpcTestPeer;
using Kernova::Test::waitFor;

namespace {

// Runs an IPCServer on loopback sockets and checks both what its peers receive and what its
// callbacks report. The fixture attaches recording callbacks, starts the server on a free port and
// reads back the port and token from which the helpers build their lines and requests. A plug-in
// peer identifies itself with one line holding the token and then stays connected; an HTTP peer
// sends one request and reads one reply. Callbacks may run on server threads, so they write to the
// recorder under its mutex, and tests wait for a count before comparing.
struct Recorder {
    std::mutex mutex;
    // Pairs of sender key and message text, in order of delivery.
    std::vector<std::pair<std::string, std::string>> messages;
    // Pairs of sender key and the number of identified connections left, whatever their key.
    std::vector<std::pair<std::string, int>> disconnects;
    // Runs parallel to disconnects: the same index gives the connections left with the same key.
    std::vector<int> remainingWithKey;

    // Returns a copy, so a test can compare at leisure while callbacks go on adding.
    std::vector<std::pair<std::string, std::string>> messagesNow()
    {
        std::lock_guard lock(mutex);
        return messages;
    }
    std::vector<std::pair<std::string, int>> disconnectsNow()
    {
        std::lock_guard lock(mutex);
        return disconnects;
    }
};

class IpcServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The inner directory does not exist yet; it is made along with the token, which lets a
        // later test check its mode.
        tokenPath = Kernova::Test::makeTempDir("ipc") / "Kernova" / "connector_token";
        server = std::make_unique<IPCServer>(tokenPath);
        // Callbacks go in before the start, so the first message cannot be missed.
        attach(*server);
        ASSERT_TRUE(server->start(0));
        port = server->listeningPort();
        // Returns the token already in the file if it is valid, so tests and server use the same
        // one.
        token = Kernova::Connectors::ensureConnectorToken(tokenPath);
        ASSERT_EQ(token.size(), 64u);
    }
    // The recorder is declared after the server and therefore destroyed before it. Stopping here
    // ends the callbacks' work while the recorder still exists.
    void TearDown() override { server->stop(); }

    void attach(IPCServer& s)
    {
        s.setMessageCallback([this](const std::string& sender, const std::string& message) {
            std::lock_guard lock(recorder.mutex);
            recorder.messages.emplace_back(sender, message);
        });
        // Both lists grow under one lock, which keeps their indexes in step.
        s.setDisconnectCallback([this](const std::string& sender, int remaining, int withKey) {
            std::lock_guard lock(recorder.mutex);
            recorder.disconnects.emplace_back(sender, remaining);
            recorder.remainingWithKey.push_back(withKey);
        });
    }

    // Waits for at least this many messages; tests that need an exact number compare the size
    // afterwards.
    bool waitForMessages(std::size_t count, int ms = 5000)
    {
        return waitFor([&] { return recorder.messagesNow().size() >= count; }, ms);
    }

    // Takes the members without braces and must get at least one, since a comma follows them. The
    // default gives {"client":"Kernova Test","host":"","token":"..."} and a line feed.
    std::string tokenLine(const std::string& members = R"("client":"Kernova Test","host":"")") const
    {
        return "{" + members + R"(,"token":")" + token + "\"}\n";
    }

    // Read at call time, so requests still fit after a test restarts the server on another port.
    std::string hostHeader() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }
    std::string bearer() const { return "Authorization: Bearer " + token + "\r\n"; }

    // Opens a connection of its own for the request, which closes when the peer goes out of scope.
    std::string request(const std::string& text)
    {
        IpcTestPeer peer(port);
        EXPECT_TRUE(peer.send(text));
        return peer.reply();
    }
    // Sends a request with a matching Host and the token. Extra headers must each end in a
    // carriage return and line feed, because the blank line follows them directly.
    std::string get(const std::string& target, const std::string& extraHeaders = {})
    {
        return request("GET " + target + " HTTP/1.1\r\n" + hostHeader() + bearer() + extraHeaders + "\r\n");
    }

    // The body starts four characters after the start of the blank-line separator. A reply without
    // one gives an empty string.
    static std::string bodyOf(const std::string& reply)
    {
        const std::size_t at = reply.find("\r\n\r\n");
        return at == std::string::npos ? std::string() : reply.substr(at + 4);
    }

    fs::path tokenPath;
    std::unique_ptr<IPCServer> server;
    Recorder recorder;
    int port = 0;
    std::string token;
};

// The client name becomes the short key "illustrator", under which later lines arrive too, without
// repeating the token. The token member is cut out before the message is delivered.
TEST_F(IpcServerTest, IdentifyingLineKeysTheConnectionAndLosesItsToken)
{
    {
        IpcTestPeer plugin(port);
        ASSERT_TRUE(plugin.send(tokenLine(R"("client":"Adobe Illustrator","host":"")")));
        ASSERT_TRUE(plugin.send("{\"action\":\"heartbeat\"}\n"));
        ASSERT_TRUE(waitForMessages(2));
        // Checked inside the block, because the peer's destructor closes the connection at its
        // end.
        EXPECT_EQ(server->connectedClientCount(), 1);
    }
    ASSERT_TRUE(waitFor([&] { return !recorder.disconnectsNow().empty(); }, 5000));
    const auto messages = recorder.messagesNow();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], std::make_pair(std::string("illustrator"),
                                          std::string(R"({"client":"Adobe Illustrator","host":""})")));
    EXPECT_EQ(messages[1], std::make_pair(std::string("illustrator"), std::string(R"({"action":"heartbeat"})")));
    EXPECT_EQ(recorder.disconnectsNow()[0], std::make_pair(std::string("illustrator"), 0));
    EXPECT_EQ(server->connectedClientCount(), 0);
}

// The identifying line is itself delivered, so each row's messages start at index 1. Its client
// name matches no known host, which gives the key "host_client".
TEST_F(IpcServerTest, LinesAreFramedByLineFeeds)
{
    struct Case {
        const char* name;
        std::vector<std::string> segments;  // sent one after another
        std::vector<std::string> delivered;
    };
    const std::vector<Case> cases = {
        {"carriage return dropped", {"{\"a\":1}\r\n"}, {R"({"a":1})"}},
        {"empty lines skipped", {"\n\r\n{\"a\":2}\n\n"}, {R"({"a":2})"}},
        {"two lines in one read", {"{\"a\":3}\n{\"a\":4}\n"}, {R"({"a":3})", R"({"a":4})"}},
        {"a line split across reads", {"{\"a\":", "5}", "\n"}, {R"({"a":5})"}},
        {"not JSON still delivered", {"plain text\n"}, {"plain text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Emptied under the lock, so that counting starts from zero in each row.
            std::lock_guard lock(recorder.mutex);
            recorder.messages.clear();
        }
        IpcTestPeer plugin(port);
        ASSERT_TRUE(plugin.send(tokenLine()));
        ASSERT_TRUE(waitForMessages(1));
        for (const std::string& segment : c.segments)
            ASSERT_TRUE(plugin.send(segment));
        ASSERT_TRUE(waitForMessages(1 + c.delivered.size()));
        const auto messages = recorder.messagesNow();
        // The exact size also catches an empty line delivered by mistake.
        ASSERT_EQ(messages.size(), 1 + c.delivered.size());
        for (std::size_t i = 0; i < c.delivered.size(); ++i) {
            EXPECT_EQ(messages[i + 1].first, "host_client");
            EXPECT_EQ(messages[i + 1].second, c.delivered[i]);
        }
    }
}

// The token must be a string member of a JSON object: its bare text in a plain line is not enough.
// A line may not grow past 1 MiB without a line feed either.
TEST_F(IpcServerTest, LinesWithoutTheTokenCloseTheConnection)
{
    const std::string wrongToken(64, 'a');
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"no token", "{\"client\":\"Adobe Illustrator\",\"host\":\"\"}\n"},
        {"wrong token", "{\"client\":\"Adobe Illustrator\",\"token\":\"" + wrongToken + "\"}\n"},
        {"token not a string", "{\"token\":12}\n"},
        {"not JSON", "hello " + token + "\n"},
        {"unterminated line over 1 MiB", std::string((1u << 20) + 16, 'x')},
    };
    // An identified peer that must stay connected while the others are turned away.
    IpcTestPeer listener(port);
    ASSERT_TRUE(listener.send(tokenLine()));
    ASSERT_TRUE(waitForMessages(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IpcTestPeer peer(port);
        // The result is not checked, as the server may close while the long line is still being
        // sent.
        peer.send(c.bytes);
        EXPECT_TRUE(peer.closedWithin(5000));
    }
    // Reaching the listener now shows that the refusals left the server working for others.
    server->broadcast("{\"action\":\"check\"}");
    ASSERT_TRUE(listener.readUntil([](const std::string& r) { return r.find('\n') != std::string::npos; }, 5000));
    EXPECT_EQ(recorder.messagesNow().size(), 1u);
    EXPECT_EQ(server->connectedClientCount(), 1);
    // Connections that never identified themselves end without a disconnect callback.
    EXPECT_TRUE(recorder.disconnectsNow().empty());
}

TEST_F(IpcServerTest, DataParameterIsDecodedAndDeliveredAsAffinity)
{
    struct Case {
        const char* query;
        std::string delivered;
    };
    // A plus sign becomes a space. "%4G" yields the single byte 4, from its one valid hex digit,
    // while "%zz" has none and stays as written.
    const std::vector<Case> cases = {
        {"%7B%22action%22%3A%22ping%22%7D", R"({"action":"ping"})"},
        {"a+b", "a b"},
        {"%4G", std::string("\x04", 1)},
        {"%zz", "%zz"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].query);
        const std::string reply = get(std::string("/?data=") + cases[i].query);
        EXPECT_EQ(reply.substr(0, 15), "HTTP/1.1 200 OK");
        EXPECT_EQ(bodyOf(reply), R"({"status":"ok","service":"Kernova Font Manager IPC"})");
        // Messages add up over the rows, so row i waits for i + 1 of them and reads index i.
        ASSERT_TRUE(waitForMessages(i + 1));
        EXPECT_EQ(recorder.messagesNow()[i], std::make_pair(std::string("affinity"), cases[i].delivered));
    }
}

// Covers missing and wrong tokens, Host and Origin values that do not fit, and the size limits.
// The Host must name the server's own port, so localhost:1 is refused even with the right token.
TEST_F(IpcServerTest, RequestsFailingTheChecksAreRefused)
{
    const std::string host = hostHeader();
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    };
    // The oversized body is refused on its declared length of 2 MiB, with one byte of it sent. The
    // oversized header block carries no token and still gets 431, not 401.
    const std::vector<Case> cases = {
        {"no token", "GET /affinity/poll HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 401"},
        {"no token on data", "GET /?data=%7B%7D HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 401"},
        {"wrong token", "GET /poll HTTP/1.1\r\n" + host + "Authorization: Bearer " + std::string(64, '0') + "\r\n\r\n",
         "HTTP/1.1 401"},
        {"foreign Host", "GET /poll HTTP/1.1\r\nHost: attacker.example:" + std::to_string(port) + "\r\n" + bearer() + "\r\n",
         "HTTP/1.1 403"},
        {"loopback Host on another port", "GET /poll HTTP/1.1\r\nHost: localhost:1\r\n" + bearer() + "\r\n",
         "HTTP/1.1 403"},
        {"foreign Origin", "GET /poll HTTP/1.1\r\n" + host + "Origin: https://attacker.example\r\n" + bearer() + "\r\n",
         "HTTP/1.1 403"},
        {"header block over 16 KiB", "GET /poll HTTP/1.1\r\n" + host + "X-Fill: " + std::string(17 * 1024, 'a') + "\r\n\r\n",
         "HTTP/1.1 431"},
        {"body over 1 MiB", "POST / HTTP/1.1\r\n" + host + bearer() + "Content-Length: 2097152\r\n\r\n{",
         "HTTP/1.1 413"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reply = request(c.request);
        // Twelve characters cover the protocol version and the three-digit status.
        EXPECT_EQ(reply.substr(0, 12), c.status) << reply;
        EXPECT_EQ(reply.find("Access-Control-Allow-Origin: *"), std::string::npos);
    }
    EXPECT_TRUE(recorder.messagesNow().empty());
    EXPECT_EQ(server->connectedClientCount(), 0);
}

// Browsers send a preflight without the Authorization header it asks about, so it must succeed
// without the token. The request that follows does carry it.
TEST_F(IpcServerTest, LoopbackOriginIsEchoedAndItsPreflightAllowed)
{
    const std::string origin = "Origin: http://localhost:3000\r\n";
    const std::string preflight = request("OPTIONS /poll HTTP/1.1\r\n" + hostHeader() + origin
                                          + "Access-Control-Request-Headers: authorization\r\n\r\n");
    EXPECT_EQ(preflight.substr(0, 12), "HTTP/1.1 204");
    EXPECT_NE(preflight.find("Access-Control-Allow-Origin: http://localhost:3000\r\n"), std::string::npos);
    EXPECT_NE(preflight.find("Access-Control-Allow-Headers: Authorization, Content-Type\r\n"), std::string::npos);
    const std::string reply = get("/poll", origin);
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 200");
    // The reply differs by origin, and Vary tells caches not to reuse it for another one.
    EXPECT_NE(reply.find("Access-Control-Allow-Origin: http://localhost:3000\r\nVary: Origin\r\n"), std::string::npos);
}

// The headers arrive first and the body in two pieces. The server has to hold its reply until
// Content-Length bytes are in, then deliver them as one message.
TEST_F(IpcServerTest, BodyInALaterSegmentIsReadToContentLength)
{
    const std::string body = R"({"action":"apply_result","ok":true})";
    IpcTestPeer peer(port);
    ASSERT_TRUE(peer.send("POST /message HTTP/1.1\r\n" + hostHeader() + bearer()
                          + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
    // No reply while the body is outstanding.
    EXPECT_FALSE(peer.readUntil([](const std::string& r) { return !r.empty(); }, 200));
    ASSERT_TRUE(peer.send(body.substr(0, 10)));
    ASSERT_TRUE(peer.send(body.substr(10)));
    const std::string reply = peer.reply();
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 200");
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(recorder.messagesNow()[0], std::make_pair(std::string("affinity"), body));
}

// Of 61 broadcasts, 0 to 59 and then "not json", the last 51 are kept: 10 to 59 and the text. Text
// that is not JSON is returned as a JSON string.
TEST_F(IpcServerTest, PollingReturnsTheLast51BroadcastsOnce)
{
    for (int i = 0; i < 60; ++i)
        server->broadcast("{\"n\":" + std::to_string(i) + "}");
    server->broadcast("not json");
    std::string expected = R"({"messages":[)";
    for (int i = 10; i < 60; ++i)
        expected += "{\"n\":" + std::to_string(i) + "},";
    expected += R"("not json"],"status":"ok"})";
    EXPECT_EQ(bodyOf(get("/affinity/poll")), expected);
    // The second poll uses the other path and finds nothing, so both paths read from one queue and
    // a message is handed out once.
    EXPECT_EQ(bodyOf(get("/poll")), R"({"messages":[],"status":"ok"})");
}

// Broadcasts keep running while a request is answered, and none of their bytes may slip into the
// reply. The exact comparison also holds Content-Length to the 52 bytes of the body.
TEST_F(IpcServerTest, ReplyDuringBroadcastsHasExactlyItsOwnBytes)
{
    // Gives the broadcasts a connected plug-in to go to.
    IpcTestPeer plugin(port);
    ASSERT_TRUE(plugin.send(tokenLine()));
    ASSERT_TRUE(waitForMessages(1));
    std::atomic<bool> done{false};
    std::thread broadcaster([&] {
        while (!done.load())
            server->broadcast(R"({"action":"check_missing_fonts"})");
    });
    const std::string reply = get("/?data=%7B%7D");
    done = true;
    broadcaster.join();
    EXPECT_EQ(reply, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: 52\r\n\r\n"
                     R"({"status":"ok","service":"Kernova Font Manager IPC"})");
}

// One peer reads all the time, the other never does. The silent one has to be dropped while the
// reading one still gets each of the 10000 lines.
TEST_F(IpcServerTest, PeerThatStopsReadingIsDroppedWithoutBlockingBroadcasts)
{
    IpcTestPeer reader(port);
    IpcTestPeer sleeper(port, 4096);
    ASSERT_TRUE(reader.send(tokenLine(R"("client":"Adobe Photoshop","host":"")")));
    ASSERT_TRUE(sleeper.send(tokenLine(R"("client":"Adobe InDesign","host":"")")));
    ASSERT_TRUE(waitForMessages(2));

    constexpr int kCount = 10000;
    // 1034 characters and a line feed, so all broadcasts together make about 10 MB for each peer,
    // enough to fill the buffers of one that does not read.
    const std::string message = "{\"pad\":\"" + std::string(1024, 'p') + "\"}";
    std::atomic<std::size_t> lines{0};
    // Reading needs its own thread; otherwise this peer would stop reading too while the loop
    // below broadcasts.
    std::thread readerThread([&] {
        std::size_t scanned = 0;
        std::size_t count = 0;
        reader.readUntil(
            [&](const std::string& r) {
                // The predicate sees all the text received so far, so only the part added since
                // the last call is counted. Counting from the start every time would make the cost
                // grow with the square of the size.
                count += static_cast<std::size_t>(std::count(r.begin() + static_cast<long>(scanned), r.end(), '\n'));
                scanned = r.size();
                lines = count;
                return count >= static_cast<std::size_t>(kCount);
            },
            60000);
    });
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < kCount; ++i)
        server->broadcast(message);
    const auto took = std::chrono::steady_clock::now() - started;
    readerThread.join();
    EXPECT_LT(took, std::chrono::seconds(10));  // a bound on blocking, not a measurement
    EXPECT_EQ(lines.load(), static_cast<std::size_t>(kCount));
    ASSERT_TRUE(waitFor([&] { return !recorder.disconnectsNow().empty(); }, 10000));
    // One connection is left, the reader's.
    EXPECT_EQ(recorder.disconnectsNow()[0], std::make_pair(std::string("indesign"), 1));
}

// Both Illustrator names lead to the same key. Closing the first leaves two connections, one with
// that key; closing the second leaves one, none with that key.
TEST_F(IpcServerTest, DisconnectionsCountTheConnectionsLeftWithTheSameKey)
{
    auto connect = [&](const char* client) {
        auto peer = std::make_unique<IpcTestPeer>(port);
        EXPECT_TRUE(peer->send(std::string(R"({"client":")") + client + R"(","token":")" + token + "\"}\n"));
        return peer;
    };
    auto first = connect("Adobe Illustrator");
    auto second = connect("Adobe Illustrator 2025");
    auto other = connect("Adobe Photoshop");
    // All three must be identified before any closes, or the numbers left would depend on timing.
    ASSERT_TRUE(waitForMessages(3));
    first.reset();
    // Waiting here before the second close fixes the order of the two records.
    ASSERT_TRUE(waitFor([&] { return recorder.disconnectsNow().size() == 1; }, 5000));
    second.reset();
    ASSERT_TRUE(waitFor([&] { return recorder.disconnectsNow().size() == 2; }, 5000));
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.disconnects[0], std::make_pair(std::string("illustrator"), 2));
    EXPECT_EQ(recorder.disconnects[1], std::make_pair(std::string("illustrator"), 1));
    EXPECT_EQ(recorder.remainingWithKey, (std::vector<int>{1, 0})) << "Photoshop's connection is not Illustrator's";
}

// Fills the server to its limit; one more peer is closed although its token is right, and those
// already in stay.
TEST_F(IpcServerTest, ConnectionsBeyondTheLimitAreClosed)
{
    std::vector<std::unique_ptr<IpcTestPeer>> peers;
    for (int i = 0; i < IPCServer::kMaxAuthenticatedConnections; ++i) {
        peers.push_back(std::make_unique<IpcTestPeer>(port));
        ASSERT_TRUE(peers.back()->send(tokenLine()));
    }
    // The places count as taken once the identifying lines are through, so the extra peer comes
    // after that.
    ASSERT_TRUE(waitForMessages(IPCServer::kMaxAuthenticatedConnections));
    IpcTestPeer extra(port);
    // Not checked, since the server may close before the line is fully sent.
    extra.send(tokenLine());
    EXPECT_TRUE(extra.closedWithin(5000));
    EXPECT_EQ(server->connectedClientCount(), IPCServer::kMaxAuthenticatedConnections);
}

// A peer that sends nothing must still be connected 500 ms before the deadline and be closed
// within the five seconds that follow.
TEST_F(IpcServerTest, SilentPeerIsClosedAtTheTokenDeadline)
{
    IpcTestPeer silent(port);
    EXPECT_FALSE(silent.closedWithin(int(IPCServer::kTokenDeadline.count()) - 500));
    EXPECT_TRUE(silent.closedWithin(5000));
}

// Forty local sockets that never show the token, each opened again as soon as
// the server closes it, do not keep plug-ins out: thirteen peers with the
// token all get in.
TEST_F(IpcServerTest, IdleTokenlessConnectionsDoNotLockPluginsOut)
{
    std::atomic<bool> stop{false};
    std::atomic<int> reopened{0};
    // The idle peers belong to this thread, so opening, polling and replacing them needs no lock.
    // Only the two atomics are shared with the test.
    std::thread squatter([&] {
        std::vector<std::unique_ptr<IpcTestPeer>> idle;
        for (int i = 0; i < 40; ++i)
            idle.push_back(std::make_unique<IpcTestPeer>(port));
        while (!stop.load()) {
            // Rebuilt in each round because a replaced peer has a new descriptor. Index i means
            // the same peer in both lists.
            std::vector<pollfd> fds;
            for (const auto& peer : idle)
                fds.push_back({peer->fd(), POLLIN, 0});
            // The 50 ms limit makes the loop look at the stop flag even when no socket changes.
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            for (std::size_t i = 0; i < idle.size(); ++i) {
                if (fds[i].revents == 0)
                    continue;
                char byte = 0;
                // Zero means the server closed the connection, a negative result that it was
                // reset. Either way a new peer takes the place at once, which keeps the pressure
                // up.
                if (::recv(idle[i]->fd(), &byte, 1, MSG_DONTWAIT) <= 0) {
                    idle[i] = std::make_unique<IpcTestPeer>(port);
                    ++reopened;
                }
            }
        }
    });
    // The squatters hold every place a connection without the token may have.
    ASSERT_TRUE(waitFor([&] { return reopened.load() > 0; }, 15000));
    std::vector<std::unique_ptr<IpcTestPeer>> plugins;
    for (int i = 0; i < 13; ++i) {
        plugins.push_back(std::make_unique<IpcTestPeer>(port));
        ASSERT_TRUE(plugins.back()->send(tokenLine(R"("client":"Plug-in )" + std::to_string(i) + R"(","host":"")")));
    }
    // Kept in a variable and checked after the join, so a failed wait does not leave while the
    // thread runs; destroying a std::thread that was not joined ends the process.
    const bool allIn = waitForMessages(13, 30000);
    stop = true;
    squatter.join();
    EXPECT_TRUE(allIn) << recorder.messagesNow().size() << " of 13 plug-ins got in";
    // Exactly the thirteen: connections that have not shown the token are not counted.
    EXPECT_EQ(server->connectedClientCount(), 13);
}

// An Affinity client polls and keeps no connection, so its presence is judged by the time since
// its last contact. The first contact, and the first after an absence, is reported as a made-up
// registration message.
TEST_F(IpcServerTest, AffinityIsPresentForFiveSecondsAfterEachContact)
{
    // Time moves only when the test stores a new value, which makes the five-second edge exact.
    auto clock = std::make_shared<std::atomic<std::int64_t>>(0);
    const auto base = std::chrono::steady_clock::now();
    server->setClock([clock, base] { return base + std::chrono::milliseconds(clock->load()); });
    const std::string registration = R"({"action":"register_client","host":"affinity","client":"Serif Affinity"})";

    EXPECT_EQ(server->connectedClientCount(), 0);
    get("/affinity/poll");
    get("/affinity/poll");
    ASSERT_TRUE(waitForMessages(1));
    // Two polls at time 0 give one registration, as the second finds the client already present.
    EXPECT_EQ(recorder.messagesNow(), (std::vector<std::pair<std::string, std::string>>{{"affinity", registration}}));
    clock->store(4900);
    EXPECT_EQ(server->connectedClientCount(), 1);
    // The edge is exclusive: at 4900 ms the client counts, at 5000 ms it is gone, so the next poll
    // registers it again.
    clock->store(5000);
    EXPECT_EQ(server->connectedClientCount(), 0);
    get("/affinity/poll");
    ASSERT_TRUE(waitForMessages(2));
    EXPECT_EQ(recorder.messagesNow()[1].second, registration);
    EXPECT_EQ(server->connectedClientCount(), 1);
}

TEST_F(IpcServerTest, SecondStartKeepsThePortAndStoppedBroadcastsWaitForPollers)
{
    // Starting a running server reports success but ignores the port asked for.
    EXPECT_TRUE(server->start(port + 1));
    EXPECT_EQ(server->listeningPort(), port);
    server->stop();
    EXPECT_FALSE(server->isRunning());
    // Broadcasts are queued for pollers even with no server running, and the queue survives the
    // restart.
    server->broadcast(R"({"action":"while_stopped"})");
    ASSERT_TRUE(server->start(0));
    // The port may have changed; the request helpers take it from this member.
    port = server->listeningPort();
    EXPECT_EQ(bodyOf(get("/poll")), R"({"messages":[{"action":"while_stopped"}],"status":"ok"})");
}

// Follows one token file through its states: fresh, readable by the group, malformed and replaced
// by a link. A valid private file keeps its token; the others get a new one.
TEST_F(IpcServerTest, TokenFileIsPrivateAndRemadeWhenOthersCanReadIt)
{
    struct stat st {};
    ASSERT_EQ(::stat(tokenPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(tokenPath.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Kernova::Connectors::ensureConnectorToken(tokenPath), token);

    ::chmod(tokenPath.c_str(), 0640);
    // Tightening the mode alone would not do, since the old token may already have been read. A
    // different one must be made.
    const std::string remade = Kernova::Connectors::ensureConnectorToken(tokenPath);
    EXPECT_EQ(remade.size(), 64u);
    EXPECT_NE(remade, token);
    ASSERT_EQ(::stat(tokenPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The mode is set to 0600 so that the content is the only reason to remake the token.
    Kernova::Test::writeTextFile(tokenPath, "not a token");
    ::chmod(tokenPath.c_str(), 0600);
    const std::string fromMalformed = Kernova::Connectors::ensureConnectorToken(tokenPath);
    EXPECT_EQ(fromMalformed.size(), 64u);
    EXPECT_EQ(fromMalformed.find_first_not_of("0123456789abcdef"), std::string::npos);

    // A link planted in its place is replaced, not followed.
    const fs::path target = tokenPath.parent_path().parent_path() / "elsewhere";
    Kernova::Test::writeTextFile(target, "kept");
    fs::remove(tokenPath);
    fs::create_symlink(target, tokenPath);
    EXPECT_EQ(Kernova::Connectors::ensureConnectorToken(tokenPath).size(), 64u);
    EXPECT_FALSE(fs::is_symlink(tokenPath));
    // The link's target keeps its text, which shows that the new token was not written through the
    // link.
    EXPECT_EQ(Kernova::Test::readTextFile(target), "kept");
}

// The fixture's server holds the port, so a second server must give up after five attempts, with a
// warning for each and one error at the end.
TEST_F(IpcServerTest, BusyPortFailsAfterFiveLoggedAttempts)
{
    IPCServer other(tokenPath);
    Logger& log = Logger::getInstance();
    const std::string logPath = log.filePath();
    ASSERT_FALSE(logPath.empty());
    // Only what is logged after this point belongs to the failed start; the log is shared by the
    // process.
    const std::size_t before = Kernova::Test::readTextFile(logPath).size();

    EXPECT_FALSE(other.start(port));
    EXPECT_FALSE(other.isRunning());

    const std::string written = Kernova::Test::readTextFile(logPath).substr(before);
    const std::string prefix = "[WARN] IPCServer: bind to port " + std::to_string(port) + " failed (attempt ";
    for (int attempt = 1; attempt <= 5; ++attempt)
        EXPECT_NE(written.find(prefix + std::to_string(attempt) + "), error="), std::string::npos) << attempt;
    // The number must be followed directly by the bracket, so this matches a sixth attempt and
    // nothing else.
    EXPECT_EQ(written.find(prefix + "6)"), std::string::npos);
    EXPECT_NE(written.find("[ERROR] IPCServer: could not start after multiple attempts on port " + std::to_string(port)),
              std::string::npos);
    // The token must not appear in what the failed start logs.
    EXPECT_EQ(written.find(token), std::string::npos);
}

}  // namespace
