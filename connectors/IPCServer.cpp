// The bridge is written on raw sockets rather than on an HTTP server
// library: its one port speaks newline-delimited JSON and HTTP/1.x on the
// same socket, told apart by a peer's first bytes, and neither Qt 6.4's HTTP
// server (a technology preview) nor libmicrohttpd can hand over a
// connection that is not HTTP.
#include "connectors/IPCServer.h"

#include "connectors/ConnectorToken.h"
#include "connectors/IpcWire.h"
#include "platform/Logger.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Kernova::Connectors;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Sent for an accepted request that is neither a preflight nor a poll, whether or not it carried a
// message.
constexpr std::string_view kDefaultReplyBody = R"({"status":"ok","service":"Kernova Font Manager IPC"})";
// Delivered on behalf of an HTTP client at its first "/affinity" request.
constexpr std::string_view kAffinityRegistration =
    R"({"action":"register_client","host":"affinity","client":"Serif Affinity"})";
// An HTTP connection ends after its reply, so presence is judged by time: a "/affinity" request
// counts as one connected client for this long.
constexpr std::chrono::seconds kAffinityPresence{5};
// After a reply the peer gets this long to read it and close before the
// socket is closed regardless.
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr std::size_t kReadChunk = 64 * 1024;
// One readable connection is read at most this much per turn, so a fast
// peer cannot starve the others.
constexpr std::size_t kReadPerTurn = 1u << 20;
// A peer with more than 4 MiB waiting is dropped once it has taken nothing
// for this long; one that keeps reading may lag further, up to the hard cap.
constexpr std::chrono::milliseconds kStallTime{1000};
constexpr std::size_t kHardQueueLimit = 4 * IPCServer::kMaxQueuedBytesPerPeer;

// The text goes into the JSON unescaped, so it must hold no quotes, backslashes or control
// characters; the fixed texts of errorName() meet this. For 413 the body is {"error":"body too
// large","status":"error"}.
std::string errorBody(std::string_view what)
{
    return R"({"error":")" + std::string(what) + R"(","status":"error"})";
}

std::string_view errorName(int status)
{
    switch (status) {
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 413: return "body too large";
    case 431: return "headers too large";
    default: return "bad request";
    }
}

}  // namespace

// One accepted socket, used only by the I/O thread and so without a lock. It starts pending; its
// first JSON line makes it counted, while a request or a refusal with a status sets
// closeAfterFlush, after which flush() sets lingering. There is no destructor to close fd: whoever
// sets closed must close the socket too.
struct IPCServer::Connection {
    explicit Connection(int socket, const std::string& token) : fd(socket), reader(token) {}

    int fd;
    IpcConnectionReader reader;
    std::string out;  // bytes queued for the peer
    // Bytes of out before this offset are already sent; keeping them for a while saves moving the
    // rest after each partial send.
    std::size_t outOffset = 0;
    SteadyClock::time_point accepted;  // when the connection was accepted
    // Other connections use it as well: first as the limit for showing the token, then for taking
    // the reply, then for lingering.
    SteadyClock::time_point deadline;  // for a JSON-lines peer: when it counts as stalled
    SteadyClock::time_point lastProgress;  // the peer last took bytes (or had none waiting)
    bool closeAfterFlush = false;      // HTTP: the reply is queued
    bool lingering = false;            // reply sent, write side shut, waiting for the peer to close
    bool closed = false;
    bool counted = false;              // an authenticated JSON-lines peer

    std::size_t queuedBytes() const { return out.size() - outOffset; }
    // Has neither shown the token nor sent a whole request yet.
    bool pending() const { return !closed && !counted && !closeAfterFlush && !lingering; }

    // A JSON-lines peer has no time limit until it lets more than 4 MiB pile up.
    void updateStallDeadline()
    {
        // With 5 MiB waiting and bytes last taken at 10.0 s the deadline is 11.0 s; at 4 MiB or
        // less it is max() again, which ioLoop() treats as no deadline.
        if (counted)
            deadline = queuedBytes() > IPCServer::kMaxQueuedBytesPerPeer ? lastProgress + kStallTime
                                                                         : SteadyClock::time_point::max();
    }
};

IPCServer::IPCServer(std::filesystem::path tokenPath) : m_tokenPath(std::move(tokenPath))
{
    // Puts the last contact 100 s back, well beyond the 5 s presence, so no client looks present
    // before its first request.
    const auto ticks = (SteadyClock::now() - std::chrono::seconds(100)).time_since_epoch().count();
    m_lastAffinityContact.store(ticks);
}

IPCServer::~IPCServer()
{
    // Callbacks go first, because stop() closes the remaining connections and would otherwise
    // report their disconnects in the middle of destruction.
    clearCallbacks();
    stop();
}

// Serves the "/affinity" presence only. Socket deadlines and the log limit read SteadyClock
// directly, so a replaced clock does not move them. The clock function is called with m_clockMutex
// held.
SteadyClock::time_point IPCServer::now()
{
    std::lock_guard lock(m_clockMutex);
    return m_clock ? m_clock() : SteadyClock::now();
}

void IPCServer::setClock(Clock clock)
{
    {
        std::lock_guard lock(m_clockMutex);
        m_clock = std::move(clock);
    }
    // Restated in the new clock's time, since a contact stamped by the old clock could look
    // recent. The inner block has already released m_clockMutex, which now() locks again.
    m_lastAffinityContact.store((now() - std::chrono::seconds(100)).time_since_epoch().count());
}

void IPCServer::setMessageCallback(MessageCallback callback)
{
    std::lock_guard lock(m_callbackMutex);
    m_messageCallback = std::move(callback);
}

void IPCServer::setDisconnectCallback(DisconnectCallback callback)
{
    std::lock_guard lock(m_callbackMutex);
    m_disconnectCallback = std::move(callback);
}

// Waits for a callback running on another thread, because deliver() and notifyDisconnect() hold
// the same mutex during the call. Once this returns, neither callback runs until a new one is set.
void IPCServer::clearCallbacks()
{
    std::lock_guard lock(m_callbackMutex);
    m_messageCallback = nullptr;
    m_disconnectCallback = nullptr;
}

// Runs the callback on the I/O thread with m_callbackMutex held, so a slow callback holds up every
// connection.
void IPCServer::deliver(const std::string& sender, const std::string& message)
{
    std::lock_guard lock(m_callbackMutex);
    if (!m_messageCallback)
        return;
    try {
        m_messageCallback(sender, message);
    } catch (const std::exception& e) {
        logError(std::string("IPCServer: the message callback failed: ") + e.what());
    }
}

// Both numbers are already lowered for the peer that left: remaining covers all counted peers,
// remainingWithKey those with the same sender key.
void IPCServer::notifyDisconnect(const std::string& sender, int remaining, int remainingWithKey)
{
    std::lock_guard lock(m_callbackMutex);
    if (!m_disconnectCallback)
        return;
    try {
        m_disconnectCallback(sender, remaining, remainingWithKey);
    } catch (const std::exception& e) {
        logError(std::string("IPCServer: the disconnect callback failed: ") + e.what());
    }
}

void IPCServer::warnRefusal(const std::string& text)
{
    // At most one refusal line a second, so a flood of refused peers cannot fill the log.
    const std::int64_t ticks = SteadyClock::now().time_since_epoch().count();
    std::int64_t last = m_lastRefusalWarning.load();
    const auto second = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::seconds(1)).count();
    if (last != 0 && ticks - last < second)
        return;
    if (m_lastRefusalWarning.compare_exchange_strong(last, ticks))
        logWarn(text);
}

// Blocks while it retries: five failed binds with a 300 ms pause after each take about 1.5 s.
// Returns true at once when already running, even if another port is asked for.
bool IPCServer::start(int port)
{
    std::lock_guard startLock(m_startMutex);
    if (m_running.load())
        return true;
    m_port.store(port);

    // The token is made before the socket, so no peer can connect while there is nothing to
    // compare its token with.
    m_token = ensureConnectorToken(m_tokenPath.empty() ? connectorTokenPath() : m_tokenPath);
    if (m_token.empty()) {
        logError("IPCServer: no connector token could be made; not listening on port " + std::to_string(port));
        return false;
    }

    int listenFd = -1;
    for (int attempt = 1; attempt <= 5 && listenFd < 0; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            logError("IPCServer: failed to create socket, error=" + std::to_string(errno));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Bound to loopback, so peers on other machines cannot connect.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port & 0xffff));
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            logWarn("IPCServer: bind to port " + std::to_string(port) + " failed (attempt " + std::to_string(attempt)
                    + "), error=" + std::to_string(errno));
        } else if (::listen(fd, SOMAXCONN) != 0) {
            logError("IPCServer: listen failed, error=" + std::to_string(errno));
        } else {
            listenFd = fd;
            break;
        }
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    if (listenFd < 0) {
        logError("IPCServer: could not start after multiple attempts on port " + std::to_string(port));
        return false;
    }

    // With port 0 the kernel chooses, so the real port is read back; the I/O thread passes it on
    // to assessRequest().
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    m_boundPort.store(ntohs(bound.sin_port));

    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        logError("IPCServer: cannot create the wake-up event, error=" + std::to_string(errno));
        ::close(listenFd);
        return false;
    }
    {
        // Reset before the thread starts: a stop flag left from an earlier stop() would end the
        // new loop at its first wake-up, and old messages would go to new peers.
        std::lock_guard lock(m_outboxMutex);
        m_wakeFd = wakeFd;
        m_stopAsked = false;
        m_outbox.clear();
    }
    m_running.store(true);
    m_ioThread = std::thread([this, listenFd, bound = m_boundPort.load()] { ioLoop(listenFd, bound); });
    logInfo("IPCServer: listening successfully on 127.0.0.1:" + std::to_string(m_boundPort.load()));
    return true;
}

// Must not be called from a callback, since callbacks run on the I/O thread that this joins.
// Messages queued before the stop flag is set still get a send attempt in the loop's last turn;
// whatever a peer does not take then is lost.
void IPCServer::stop()
{
    std::lock_guard startLock(m_startMutex);
    if (!m_running.load())
        return;
    m_running.store(false);
    {
        std::lock_guard lock(m_outboxMutex);
        m_stopAsked = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
    // Joined without holding m_outboxMutex, which the loop needs in order to see m_stopAsked.
    if (m_ioThread.joinable())
        m_ioThread.join();
    // The descriptor is closed and set to -1 under the lock, so a broadcast() on another thread
    // cannot write to a number the system has since given to something else.
    std::lock_guard lock(m_outboxMutex);
    ::close(m_wakeFd);
    m_wakeFd = -1;
    m_outbox.clear();
}

// Feeds two routes: the outbox, which the I/O thread sends to the counted JSON-lines peers, and
// the poll queue for HTTP clients, which fills even while the server is stopped. It takes neither
// the callback mutex nor the start mutex, so a callback may call it.
void IPCServer::broadcast(const std::string& message)
{
    if (m_running.load()) {
        std::lock_guard lock(m_outboxMutex);
        if (m_wakeFd >= 0 && !m_stopAsked) {
            m_outbox.push_back(message);
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
        }
    }
    std::lock_guard lock(m_pollMutex);
    // Drops the oldest messages until the new one just fits: with the queue at its limit, one is
    // erased and one added.
    if (m_pollQueue.size() >= kPollQueueLimit)
        m_pollQueue.erase(m_pollQueue.begin(), m_pollQueue.begin() + (m_pollQueue.size() - kPollQueueLimit + 1));
    m_pollQueue.push_back(message);
}

// With two JSON-lines peers and a "/affinity" request 3 s ago the result is 3; once 5 s have
// passed it is 2, and the seen flag is cleared here.
int IPCServer::connectedClientCount()
{
    const int count = m_clientCount.load();
    if (!m_affinitySeen.load())
        return count;
    const SteadyClock::time_point last{SteadyClock::duration(m_lastAffinityContact.load())};
    if (now() - last < kAffinityPresence)
        return count + 1;
    // Absent again: the next "/affinity" request registers afresh.
    m_affinitySeen.store(false);
    return count;
}

// Empties the queue for all pollers, so a message goes to whichever poll comes first. Swapping
// keeps the lock short: broadcast() does not wait for the parsing.
std::string IPCServer::takePollReply()
{
    std::vector<std::string> messages;
    {
        std::lock_guard lock(m_pollMutex);
        messages.swap(m_pollQueue);
    }
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& message : messages) {
        nlohmann::json parsed = nlohmann::json::parse(message, nullptr, false);
        // A message that is not valid JSON goes out as a JSON string. The replace handler in
        // dump() below keeps invalid UTF-8 in such a string from throwing.
        list.push_back(parsed.is_discarded() ? nlohmann::json(message) : std::move(parsed));
    }
    const nlohmann::json reply = {{"messages", std::move(list)}, {"status", "ok"}};
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// With accept false it only tells when a connection may be admitted: min() means now, max() not
// before one closes, and any other value is when the oldest pending connection has had its
// kMinPendingTime. With accept true it also admits waiting peers until none is left or a limit
// holds. The counts are taken anew for each peer.
SteadyClock::time_point IPCServer::acceptAll(int listenFd, std::vector<std::unique_ptr<Connection>>& connections,
                                            bool accept)
{
    for (;;) {
        const auto current = SteadyClock::now();
        std::size_t open = 0, pending = 0;
        Connection* oldestPending = nullptr;
        for (const auto& c : connections) {
            if (c->closed)
                continue;
            ++open;
            if (c->pending()) {
                ++pending;
                if (!oldestPending || c->accepted < oldestPending->accepted)
                    oldestPending = c.get();
            }
        }
        // Tested before the total limit: replacing a pending connection leaves the number of open
        // ones unchanged, so it is allowed even at kMaxConnections.
        const bool pendingFull = pending >= static_cast<std::size_t>(kMaxPendingConnections) && oldestPending;
        if (pendingFull && current - oldestPending->accepted < kMinPendingTime)
            return oldestPending->accepted + kMinPendingTime;
        if (!pendingFull && open >= static_cast<std::size_t>(kMaxConnections))
            return SteadyClock::time_point::max();  // until a connection closes
        if (!accept)
            return SteadyClock::time_point::min();  // now
        // The newcomer is accepted before the oldest is closed, so no connection is given up when
        // nobody is waiting.
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return SteadyClock::time_point::min();  // nothing more waiting (or a failed accept, passed over)
        if (pendingFull) {
            // Room is made by closing the pending connection that has waited
            // longest, once it had its moment to show the token.
            warnRefusal("IPCServer: closed a connection that showed no token, to admit a newer one");
            // A pending connection was never counted, so there is no count to lower and no
            // disconnect to report. The entry stays in the list, skipped as closed, until ioLoop()
            // erases it.
            oldestPending->closed = true;
            ::close(oldestPending->fd);
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto connection = std::make_unique<Connection>(fd, m_token);
        connection->accepted = SteadyClock::now();
        connection->deadline = connection->accepted + kTokenDeadline;
        connections.push_back(std::move(connection));
    }
}

// Only fills connection.out; readFrom() then marks the connection for closing. Refused requests
// and preflights return before they can renew the presence or reach the callback.
void IPCServer::handleRequest(Connection& connection, const HttpRequest& request, int port)
{
    const HttpVerdict verdict = assessRequest(request, m_token, port);
    if (verdict.status != 0) {
        warnRefusal("IPCServer: refused an HTTP request (" + std::to_string(verdict.status) + "): " + verdict.reason);
        connection.out = httpReply(verdict.status, errorBody(errorName(verdict.status)), verdict.origin);
        return;
    }
    if (verdict.preflight) {
        connection.out = preflightReply(verdict.origin);
        return;
    }
    std::string body(kDefaultReplyBody);
    const std::string& line = request.requestLine;
    if (line.find("/affinity") != std::string::npos) {
        m_lastAffinityContact.store(now().time_since_epoch().count());
        // Only the first request since the client was last found absent registers it, ahead of any
        // message the same request carries. Later ones just renew the contact time, until
        // connectedClientCount() clears the flag.
        if (!m_affinitySeen.exchange(true))
            deliver("affinity", std::string(kAffinityRegistration));
    }
    if (line.find("GET /affinity/poll") != std::string::npos || line.find("GET /poll") != std::string::npos) {
        body = takePollReply();
    } else if (const std::string message = messageOfRequest(request); !message.empty()) {
        deliver("affinity", message);
    }
    connection.out = httpReply(200, body, verdict.origin);
}

// Returns false when the caller has to close the connection, and true when it stays open, even if
// nothing could be read. Up to 1 MiB per turn means at most 16 full chunks; poll() reports the
// socket again if more is waiting.
bool IPCServer::readFrom(Connection& connection, int port)
{
    char buffer[kReadChunk];
    std::size_t readThisTurn = 0;
    while (readThisTurn < kReadPerTurn) {
        const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (n == 0)
            return false;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        readThisTurn += static_cast<std::size_t>(n);
        if (connection.lingering || connection.closeAfterFlush)
            continue;  // the request was answered; what follows is discarded
        connection.reader.append(std::string_view(buffer, static_cast<std::size_t>(n)));
        // A chunk may complete several lines or only part of one, so steps are taken until the
        // reader asks for more.
        for (;;) {
            IpcConnectionReader::Step step = connection.reader.next();
            using Kind = IpcConnectionReader::Step::Kind;
            if (step.kind == Kind::NeedMore)
                break;
            if (step.kind == Kind::Line) {
                // The limit is checked at a peer's first line and before it is counted, so a
                // refused peer leaves the counts alone and closeConnection() reports no
                // disconnect. Only the I/O thread changes m_clientCount, so nothing can slip in
                // between check and increment.
                if (!connection.counted && m_clientCount.load() >= kMaxAuthenticatedConnections) {
                    warnRefusal("IPCServer: refused a connection: already "
                                + std::to_string(kMaxAuthenticatedConnections) + " connector peers connected");
                    return false;
                }
                if (!connection.counted) {
                    connection.counted = true;
                    connection.lastProgress = SteadyClock::now();
                    connection.deadline = SteadyClock::time_point::max();
                    ++m_clientCount;
                    ++m_keyCounts[connection.reader.senderKey()];
                }
                const std::string& key = connection.reader.senderKey();
                deliver(key.empty() ? "host_client" : key, step.line);
            } else if (step.kind == Kind::Request) {
                handleRequest(connection, step.request, port);
                connection.closeAfterFlush = true;
                connection.deadline = SteadyClock::now() + kRequestTimeout;
                break;
            } else {
                warnRefusal("IPCServer: refused a connection: " + step.reason);
                // Status 0 stands for a refusal without an HTTP reply: the connection is simply
                // closed.
                if (step.status == 0)
                    return false;
                connection.out = httpReply(step.status, errorBody(errorName(step.status)), {});
                connection.closeAfterFlush = true;
                connection.deadline = SteadyClock::now() + kRequestTimeout;
                break;
            }
        }
    }
    return true;
}

// Sends what the socket takes now; the rest stays queued and makes ioLoop() ask for POLLOUT.
// MSG_NOSIGNAL turns a write to a departed peer into an error instead of a SIGPIPE that could end
// the program.
bool IPCServer::flush(Connection& connection)
{
    const std::size_t before = connection.queuedBytes();
    while (connection.queuedBytes() > 0) {
        const ssize_t n = ::send(connection.fd, connection.out.data() + connection.outOffset, connection.queuedBytes(),
                                 MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                break;
            return false;
        }
        connection.outOffset += static_cast<std::size_t>(n);
    }
    if (connection.queuedBytes() < before || connection.queuedBytes() == 0)
        connection.lastProgress = SteadyClock::now();
    if (connection.queuedBytes() == 0) {
        connection.out.clear();
        connection.outOffset = 0;
        if (connection.closeAfterFlush && !connection.lingering) {
            // Closing with unread bytes would reset the connection and could
            // lose the reply; shut the write side and let the peer close.
            ::shutdown(connection.fd, SHUT_WR);
            connection.lingering = true;
            connection.deadline = SteadyClock::now() + kLingerTime;
        }
    } else if (connection.outOffset > (1u << 20)) {
        // The sent part is cut off only beyond 1 MiB, so a lagging peer's buffer does not keep all
        // it was ever sent, and small sends do not each move the rest.
        connection.out.erase(0, connection.outOffset);
        connection.outOffset = 0;
    }
    connection.updateStallDeadline();
    return true;
}

// Owns all connections and the listening socket. Each turn works out the poll timeout, handles
// socket events, sends the outbox, accepts newcomers and finally applies deadlines. Connections
// are only marked closed while a list is being walked and are erased between these steps.
void IPCServer::ioLoop(int listenFd, int port)
{
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<pollfd> fds;
    bool stopping = false;

    auto closeConnection = [this](Connection& connection) {
        if (connection.closed)
            return;
        connection.closed = true;
        ::close(connection.fd);
        if (connection.counted) {
            const int remaining = --m_clientCount;
            // The sender key must be the same as when the peer was counted, or the wrong count
            // would be lowered.
            const int withKey = --m_keyCounts[connection.reader.senderKey()];
            notifyDisconnect(connection.reader.senderKey(), remaining, withKey);
        }
    };

    while (!stopping) {
        const auto current = SteadyClock::now();
        // While the limits admit no one, new connections wait in the
        // kernel's queue: the listening socket is not polled until then.
        const auto nextAccept = acceptAll(listenFd, connections, false);
        const bool mayAccept = nextAccept <= current;
        int timeout = -1;
        const auto waitUntil = [&](SteadyClock::time_point when) {
            if (when == SteadyClock::time_point::max())
                return;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - current).count();
            // The cast cuts off part milliseconds, so one is added to keep poll() from waking just
            // before the deadline: 2.4 ms left gives 3. An overdue time gives 0, and the 60 s cap
            // merely causes an extra turn.
            const int ms = static_cast<int>(std::clamp<long long>(left + 1, 0, 60000));
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        };
        for (const auto& c : connections)
            waitUntil(c->deadline);
        if (!mayAccept)
            waitUntil(nextAccept);
        // The order is fixed: wake-up event at 0, listening socket at 1, connection i at i + 2. No
        // connection may be added or erased until the events are handled, or the indexes would no
        // longer match.
        fds.clear();
        fds.push_back({m_wakeFd, POLLIN, 0});
        fds.push_back({listenFd, static_cast<short>(mayAccept ? POLLIN : 0), 0});
        for (const auto& c : connections)
            fds.push_back({c->fd, static_cast<short>(POLLIN | (c->queuedBytes() > 0 ? POLLOUT : 0)), 0});
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            logError("IPCServer: poll failed, error=" + std::to_string(errno));
            break;
        }

        const std::size_t polled = connections.size();
        for (std::size_t i = 0; i < polled; ++i) {
            Connection& c = *connections[i];
            const short events = fds[i + 2].revents;
            if (events == 0)
                continue;
            bool alive = true;
            // Input is looked at before a hang-up, so what a peer sent just before leaving is
            // still read.
            if (events & POLLIN)
                alive = readFrom(c, port);
            else if (events & (POLLERR | POLLHUP | POLLNVAL))
                alive = false;
            if (alive && c.queuedBytes() > 0)
                alive = flush(c);
            if (!alive)
                closeConnection(c);
        }

        if (fds[0].revents & POLLIN) {
            // The event is reset before the outbox is taken. A broadcast() arriving in between is
            // taken now and at worst causes one empty turn; the other way round its wake-up could
            // be swallowed and the message left waiting.
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof count);
            std::vector<std::string> outbox;
            {
                std::lock_guard lock(m_outboxMutex);
                outbox.swap(m_outbox);
                stopping = m_stopAsked;
            }
            for (auto& c : connections) {
                if (!c->counted || c->closed)
                    continue;
                // Starts the stall time at this message. Otherwise a peer idle for an hour would
                // count as stalled as soon as a large broadcast left over 4 MiB waiting.
                if (c->queuedBytes() == 0)
                    c->lastProgress = SteadyClock::now();
                for (const std::string& message : outbox) {
                    c->out += message;
                    c->out += '\n';
                }
                // Checked before sending: a peer with 15 MiB waiting that is due 2 MiB more is
                // dropped without another attempt.
                if (c->queuedBytes() > kHardQueueLimit) {
                    warnRefusal("IPCServer: dropped a connector peer that does not keep up (over 16 MiB queued)");
                    closeConnection(*c);
                } else if (!flush(*c)) {
                    closeConnection(*c);
                }
            }
        }

        std::erase_if(connections, [](const auto& c) { return c->closed; });
        if (!stopping && (fds[1].revents & POLLIN))
            acceptAll(listenFd, connections, true);

        // Time is read again because callbacks and sends may have taken long. A counted peer gets
        // here only as stalled; a connection whose reply was queued or sent is closed without a
        // log line.
        const auto after = SteadyClock::now();
        for (auto& c : connections)
            if (!c->closed && c->deadline <= after) {
                if (c->counted)
                    warnRefusal("IPCServer: dropped a connector peer that stopped reading (over 4 MiB queued)");
                else if (!c->lingering && !c->closeAfterFlush)
                    warnRefusal("IPCServer: closed a connection that showed no token and sent no complete request "
                                "in time");
                closeConnection(*c);
            }
        std::erase_if(connections, [](const auto& c) { return c->closed; });
    }

    // Counted peers are still reported as disconnected here, unless the callbacks were cleared
    // first, and both counts return to zero for a later start().
    for (auto& c : connections)
        closeConnection(*c);
    ::close(listenFd);
    m_boundPort.store(0);
}
