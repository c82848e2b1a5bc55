/*
 * Runs one HTTP request and reports its end, whether an answer, a broken rule, a time-out or a
 * cancel, through a single finished signal. send() builds the call, then start() checks the
 * address, sets the redirect and stall options and has watch() connect the reply. While data
 * flows, those handlers check redirects and size and collect the body. A breach goes to fail(),
 * which records the cause and aborts the reply later; the reply's own finished signal then leads
 * into finish(), which settles the result. waitForHttpCall() lets a worker thread wait for that.
 */
#include "platform/HttpCall.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QThread>

namespace Kernova::Platform {

namespace {

constexpr int kCancelPollMs = 50;

}  // namespace

HttpCall::HttpCall(HttpPolicy policy, QObject* parent) : QObject(parent), m_policy(std::move(policy))
{
    // Started once per call and not restarted by arriving data, so it bounds the whole transfer;
    // the stall time is left to Qt's transfer timeout.
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { fail(Failure::TimedOut); });
}

HttpCall::~HttpCall()
{
    // Disconnecting comes first because abort() makes the reply emit finished at once, which would
    // run finish() on a call already being destroyed. deleteLater() also covers a call deleted
    // from inside one of the reply's own signals.
    if (QNetworkReply* reply = m_reply) {
        disconnect(reply, nullptr, this, nullptr);
        if (reply->isRunning() && reply->error() == QNetworkReply::NoError)
            reply->abort();
        reply->deleteLater();
    }
}

HttpCall* HttpCall::get(QNetworkAccessManager& network, QNetworkRequest request, HttpPolicy policy, QObject* parent)
{
    return send(network, std::move(request), std::move(policy),
                [](QNetworkAccessManager& n, const QNetworkRequest& r) { return n.get(r); }, parent);
}

HttpCall* HttpCall::post(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& body,
                         HttpPolicy policy, QObject* parent)
{
    return send(network, std::move(request), std::move(policy),
                [body](QNetworkAccessManager& n, const QNetworkRequest& r) { return n.post(r, body); }, parent);
}

HttpCall* HttpCall::send(QNetworkAccessManager& network, QNetworkRequest request, HttpPolicy policy, const Send& send,
                         QObject* parent)
{
    auto* call = new HttpCall(std::move(policy), parent);
    call->start(network, std::move(request), send);
    return call;
}

void HttpCall::start(QNetworkAccessManager& network, QNetworkRequest request, const Send& send)
{
    // A thread not started by Qt gets its event dispatcher with its first
    // event loop; the call's timers need it now.
    if (!QAbstractEventDispatcher::instance())
        QEventLoop dispatcherMaker;
    // Set before the check because failureText() names this address when it is refused, and later
    // redirects are resolved against it.
    m_current = request.url();
    m_refusal = httpRefusal(m_policy, m_current);
    if (!m_refusal.isEmpty()) {
        m_failure = Failure::RefusedAddress;
        // m_reply is still null here, so finish() skips reading and error mapping, and status()
        // gives 0.
        QMetaObject::invokeMethod(this, &HttpCall::finish, Qt::QueuedConnection);
        return;
    }
    if (m_policy.maxRedirects > 0) {
        // Under this policy Qt holds a redirect until redirectAllowed() is emitted, which lets
        // onRedirected() check the target before anything is sent to it.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(m_policy.maxRedirects);
    } else {
        // A 3xx answer is then delivered as the answer itself: a 302 leaves the failure at None,
        // but succeeded() is false and failureText() reports the status.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }
    if (m_policy.stallMs > 0)
        request.setTransferTimeout(m_policy.stallMs);
    m_reply = send(network, request);
    watch();
    if (m_policy.timeoutMs > 0)
        m_deadline.start(m_policy.timeoutMs);
}

void HttpCall::watch()
{
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::redirected, this, &HttpCall::onRedirected);
    // A declared length over the cap ends the call before the body arrives: with a cap of 1000, a
    // Content-Length of 1500 fails here. Without that header, the byte counts in onProgress() and
    // take() decide.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        if (m_policy.maxBytes > 0 && length.isValid() && length.toLongLong() > m_policy.maxBytes)
            fail(Failure::TooLarge);
    });
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpCall::onProgress);
    if (m_policy.collectBody)
        connect(reply, &QNetworkReply::readyRead, this, &HttpCall::take);
    connect(reply, &QNetworkReply::finished, this, &HttpCall::finish);
}

void HttpCall::onRedirected(const QUrl& target)
{
    // Each hop is judged against the one before it, so m_current moves on only once the target has
    // passed. That keeps the ban on going from https to http in force along a whole chain.
    const QUrl next = m_current.resolved(target);
    const QString refusal = httpRedirectRefusal(m_policy, m_current, next);
    if (!refusal.isEmpty()) {
        m_refusedTarget = next;
        m_refusal = refusal;
        fail(Failure::RefusedRedirect);
        return;
    }
    m_current = next;
    emit m_reply->redirectAllowed();
}

void HttpCall::onProgress(qint64 received, qint64 total)
{
    m_received = std::max(m_received, received);
    // Qt gives a total of -1 when the length is unknown, which never exceeds the cap; the received
    // count then decides. This check also covers calls whose body the caller reads.
    if (m_policy.maxBytes > 0 && (received > m_policy.maxBytes || total > m_policy.maxBytes))
        fail(Failure::TooLarge);
}

void HttpCall::take()
{
    if (!m_reply || m_failure != Failure::None || !m_reply->isOpen())
        return;
    const qint64 available = m_reply->bytesAvailable();
    // Checked before reading, so m_body never outgrows the cap: with a cap of 100, 90 bytes held
    // and 20 waiting, the call fails and the 20 stay unread.
    if (m_policy.maxBytes > 0 && m_body.size() + available > m_policy.maxBytes) {
        fail(Failure::TooLarge);
        return;
    }
    m_body += m_reply->readAll();
}

void HttpCall::fail(Failure failure)
{
    // The first cause wins. Aborting raises further signals and errors, which must not replace,
    // say, TimedOut with Cancelled.
    if (m_finished || m_failure != Failure::None)
        return;
    m_failure = failure;
    if (failure == Failure::TooLarge)
        m_body.clear();
    // The reply is aborted once the signal that found the fault has
    // returned: Qt reports an error twice for a reply aborted while it hands
    // over its headers. Nothing more is read meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A reply that has failed already finishes by itself; aborting
            // it again would report its error twice too.
            if (m_reply && m_reply->isRunning() && m_reply->error() == QNetworkReply::NoError)
                m_reply->abort();  // finishes the reply, and so the call
            else if (!m_reply)
                finish();
        },
        Qt::QueuedConnection);
}

void HttpCall::abort(Failure failure)
{
    fail(failure == Failure::None ? Failure::Cancelled : failure);
}

void HttpCall::finish()
{
    if (m_finished)
        return;
    // Picks up bytes that no readyRead handled. It must run before m_finished is set, since take()
    // may still call fail(TooLarge), which ignores finished calls.
    if (m_reply && m_failure == Failure::None && m_policy.collectBody)
        take();
    m_finished = true;
    m_deadline.stop();
    if (m_reply && m_failure == Failure::None && m_reply->error() != QNetworkReply::NoError) {
        // An HTTP answer with an error status is an answer: its status says
        // what went wrong. A transfer stopped by Qt's own time-out is a stall.
        if (m_reply->error() == QNetworkReply::OperationCanceledError)
            m_failure = m_policy.stallMs > 0 ? Failure::Stalled : Failure::Cancelled;
        else if (status() == 0)
            m_failure = Failure::Transfer;
    }
    if (m_failure == Failure::TooLarge)
        m_body.clear();
    // Emitted last, so that slots see the final failure, status and body.
    emit finished();
}

int HttpCall::status() const
{
    return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

bool HttpCall::succeeded() const
{
    const int code = status();
    return m_finished && m_failure == Failure::None && code >= 200 && code < 300;
}

QString HttpCall::failureText() const
{
    switch (m_failure) {
    case Failure::RefusedAddress:
        // User information is stripped so that a password in the address does not reach the log
        // line.
        return QStringLiteral("refused address %1: %2").arg(m_current.toString(QUrl::RemoveUserInfo), m_refusal);
    case Failure::RefusedRedirect:
        return QStringLiteral("refused redirect to %1: %2")
            .arg(m_refusedTarget.toString(QUrl::RemoveUserInfo), m_refusal);
    case Failure::TooLarge:
        return QStringLiteral("the answer is larger than %1 bytes").arg(m_policy.maxBytes);
    case Failure::TimedOut:
        return QStringLiteral("no answer within %1 ms").arg(m_policy.timeoutMs);
    case Failure::Stalled:
        return QStringLiteral("timed out after %1 ms without data").arg(m_policy.stallMs);
    case Failure::Cancelled:
        return QStringLiteral("cancelled");
    case Failure::Transfer:
        return QStringLiteral("transfer error: %1").arg(m_reply ? m_reply->errorString() : QString());
    case Failure::None:
        break;
    }
    if (!m_finished)
        return {};
    const int code = status();
    if (code == 0)
        return QStringLiteral("no HTTP status");
    if (code < 200 || code >= 300)
        return QStringLiteral("server returned HTTP %1").arg(code);
    return {};
}

bool waitForHttpCall(HttpCall& call, const std::atomic<bool>* cancel)
{
    const auto* app = QCoreApplication::instance();
    // Without an application object there is no GUI thread to compare with, and the wait goes
    // ahead.
    if (app && QThread::currentThread() == app->thread())
        return false;
    QEventLoop loop;
    QObject::connect(&call, &HttpCall::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    if (cancel) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            // Later polls may call abort() again before the call ends; fail() ignores the repeats.
            if (cancel->load(std::memory_order_relaxed))
                call.abort(HttpCall::Failure::Cancelled);
        });
        poll.start(kCancelPollMs);
    }
    // A call that has already finished will not emit again, so entering the loop for it would
    // never return. The true below means only that the call ended, not that it succeeded.
    if (!call.isFinished())
        loop.exec();
    return true;
}

}  // namespace Kernova::Platform
