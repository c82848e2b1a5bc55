#pragma once

// One HTTP request under the rules its kind of request is sent by: which
// addresses it may reach (and follow a redirect to), how many bytes its
// answer may have, and how long it may take. Every network client of the
// program sends through here, so that each rule is written once:
// - only http and https, with a host and without user info;
// - plain http only to this computer (a loopback address or "localhost");
// - a redirect only to an address the rules allow, never from https to http;
// - an answer announced or grown past the cap is aborted at once;
// - the whole transfer within its time, and data never missing for longer
//   than the stall time.
//
// A call runs on the thread that makes it, driven by that thread's event
// loop; it never blocks. On a worker thread waitForHttpCall() runs a local
// loop until the call ends (refused on the GUI thread).

#include "platform/HttpRules.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <functional>

class QNetworkAccessManager;

namespace Kernova::Platform {

class HttpCall : public QObject {
    Q_OBJECT
public:
    enum class Failure {
        None,
        RefusedAddress,   // the address breaks the rules; nothing was sent
        RefusedRedirect,  // a redirect broke them; not followed
        TooLarge,
        TimedOut,         // the whole transfer took too long
        Stalled,          // no data for the stall time
        Cancelled,
        Transfer,         // a network or protocol error (see reply())
    };

    using Send = std::function<QNetworkReply*(QNetworkAccessManager&, const QNetworkRequest&)>;

    // Sends at once (or, for a refused address, finishes on the next turn
    // of the event loop, so that `finished` is always delivered later).
    static HttpCall* get(QNetworkAccessManager& network, QNetworkRequest request, HttpPolicy policy,
                         QObject* parent = nullptr);
    static HttpCall* post(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& body,
                          HttpPolicy policy, QObject* parent = nullptr);
    static HttpCall* send(QNetworkAccessManager& network, QNetworkRequest request, HttpPolicy policy, const Send& send,
                          QObject* parent = nullptr);
    ~HttpCall() override;

    // Ends the call: `finished` follows on a later turn of the event loop,
    // with `failure`, unless it has come already.
    void abort(Failure failure = Failure::Cancelled);

    // The reply; null for a refused address. It lives as long as the call.
    QNetworkReply* reply() const { return m_reply; }
    bool isFinished() const { return m_finished; }
    Failure failure() const { return m_failure; }
    // The HTTP status; 0 without one.
    int status() const;
    // No failure and a 2xx status.
    bool succeeded() const;
    // Why the call failed, for a log line; empty when it did not.
    QString failureText() const;
    // The refused redirect target, for RefusedRedirect.
    QUrl refusedTarget() const { return m_refusedTarget; }
    // The answer read so far (collectBody); emptied when too large.
    const QByteArray& body() const { return m_body; }
    qint64 receivedBytes() const { return m_received; }
    const HttpPolicy& policy() const { return m_policy; }

signals:
    void finished();

private:
    HttpCall(HttpPolicy policy, QObject* parent);
    void start(QNetworkAccessManager& network, QNetworkRequest request, const Send& send);
    void watch();
    void onRedirected(const QUrl& target);
    void onProgress(qint64 received, qint64 total);
    void take();
    void finish();
    void fail(Failure failure);

    HttpPolicy m_policy;
    QPointer<QNetworkReply> m_reply;
    QUrl m_current;
    QUrl m_refusedTarget;
    QString m_refusal;
    QByteArray m_body;
    qint64 m_received = 0;
    QTimer m_deadline;
    Failure m_failure = Failure::None;
    bool m_finished = false;
};

// Runs the calling thread's event loop until `call` has finished, aborting
// it once `cancel` is set (looked at every 50 ms). Refused on the GUI
// thread, where it returns false at once and leaves the call running.
bool waitForHttpCall(HttpCall& call, const std::atomic<bool>* cancel = nullptr);

}  // namespace Kernova::Platform
