#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kernova::Connectors {
struct HttpRequest;
}

// The loopback server through which connector plug-ins inside design
// applications talk to the program. It listens on 127.0.0.1 only and speaks
// two dialects on one port, chosen by what a peer sends first: long-lived
// newline-delimited JSON connections, and single HTTP/1.x requests (the
// Affinity plug-in delivers by request and collects broadcasts by polling).
//
// Every peer proves it is a plug-in of this install with the token in
// connectorTokenPath(): the first JSON line carries it as "token" (removed
// before the line is passed on), every HTTP request as
// "Authorization: Bearer <token>". HTTP requests must also name a loopback
// Host and no foreign Origin, so a web page cannot use the port.
//
// One I/O thread does all socket work with poll(2) over the listening
// socket, the connections and an eventfd; broadcast() only queues and wakes
// it, so a peer that stops reading never blocks the caller. The callbacks run
// on the I/O thread; stop() returns only after that thread has ended, and
// clearCallbacks() only after a callback running at that moment has returned.
class IPCServer {
public:
    using MessageCallback = std::function<void(const std::string& sender, const std::string& message)>;
    // `remaining`: authenticated JSON-lines peers still connected;
    // `remainingWithKey`: those of them with the same sender key.
    using DisconnectCallback = std::function<void(const std::string& sender, int remaining, int remainingWithKey)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int kDefaultPort = 48850;
    // On loopback every peer has the same address, so the limits go by a
    // connection's state. At most kMaxConnections are open; of them at most
    // kMaxPendingConnections have not yet shown the token (a JSON line) or
    // sent a whole HTTP request, so the rest is always kept for peers that
    // have. A pending connection has kTokenDeadline to do so; when a new one
    // arrives with the pending places full, the oldest pending one is closed
    // once it has had kMinPendingTime, and until then new connections wait
    // in the kernel's queue.
    static constexpr int kMaxConnections = 32;
    static constexpr int kMaxPendingConnections = 8;
    static constexpr int kMaxAuthenticatedConnections = kMaxConnections - kMaxPendingConnections;
    static constexpr std::chrono::milliseconds kTokenDeadline{1500};
    static constexpr std::chrono::milliseconds kMinPendingTime{250};
    static constexpr std::size_t kMaxQueuedBytesPerPeer = 4u << 20;
    // An answered HTTP request's reply is sent within this.
    static constexpr std::chrono::milliseconds kRequestTimeout{5000};
    static constexpr std::size_t kPollQueueLimit = 51;

    // The program builds one; `tokenPath` empty means connectorTokenPath().
    explicit IPCServer(std::filesystem::path tokenPath = {});
    ~IPCServer();
    IPCServer(const IPCServer&) = delete;
    IPCServer& operator=(const IPCServer&) = delete;

    // Listens on 127.0.0.1:port (port 0: any free port, for tests). True at
    // once, changing nothing, while already running; false after five failed
    // attempts or when no connector token can be had.
    bool start(int port);
    // Ends the I/O thread and closes every connection; the poll queue, the
    // Affinity state and the callbacks survive.
    void stop();
    bool isRunning() const { return m_running.load(); }

    // Sends the message and a line feed to every authenticated JSON-lines
    // peer and queues it for HTTP pollers (at most 51 kept). Never blocks on
    // a peer; callable from any thread.
    void broadcast(const std::string& message);

    // Authenticated JSON-lines peers, plus one while an Affinity HTTP contact
    // is less than 5 s old.
    int connectedClientCount();

    void setMessageCallback(MessageCallback callback);
    void setDisconnectCallback(DisconnectCallback callback);
    // Removes both; when it returns no callback is running or will run.
    void clearCallbacks();

    // The port of the last start (as asked), and the port actually bound.
    int port() const { return m_port.load(); }
    int listeningPort() const { return m_boundPort.load(); }

    // Replaces the steady clock that times Affinity presence (tests).
    void setClock(Clock clock);

private:
    struct Connection;

    void ioLoop(int listenFd, int port);
    // Accepts what the limits allow (nothing without `accept`); returns when
    // the next connection may be accepted: min for now, a moment later, or
    // max when the places are full until a connection closes.
    std::chrono::steady_clock::time_point acceptAll(int listenFd, std::vector<std::unique_ptr<Connection>>& connections,
                                                    bool accept);
    bool readFrom(Connection& connection, int port);
    void handleRequest(Connection& connection, const Kernova::Connectors::HttpRequest& request, int port);
    bool flush(Connection& connection);
    void deliver(const std::string& sender, const std::string& message);
    void notifyDisconnect(const std::string& sender, int remaining, int remainingWithKey);
    void warnRefusal(const std::string& text);
    std::string takePollReply();
    std::chrono::steady_clock::time_point now();

    std::filesystem::path m_tokenPath;
    std::string m_token;  // read by the I/O thread only while it runs
    std::atomic<bool> m_running{false};
    std::atomic<int> m_port{0};
    std::atomic<int> m_boundPort{0};
    int m_wakeFd = -1;  // eventfd: broadcasts waiting, or stop asked
    std::thread m_ioThread;
    std::mutex m_startMutex;  // serialises start and stop

    std::mutex m_outboxMutex;  // guards m_outbox and m_stopAsked
    std::vector<std::string> m_outbox;
    bool m_stopAsked = false;

    std::mutex m_pollMutex;  // guards m_pollQueue
    std::vector<std::string> m_pollQueue;

    std::atomic<int> m_clientCount{0};  // authenticated JSON-lines peers
    std::map<std::string, int> m_keyCounts;  // the same, by sender key; I/O thread only
    std::atomic<bool> m_affinitySeen{false};
    std::atomic<std::int64_t> m_lastAffinityContact;  // steady-clock ticks

    std::mutex m_callbackMutex;  // held while a callback runs
    MessageCallback m_messageCallback;
    DisconnectCallback m_disconnectCallback;

    std::mutex m_clockMutex;
    Clock m_clock;

    std::atomic<std::int64_t> m_lastRefusalWarning{0};  // steady-clock ticks
};
