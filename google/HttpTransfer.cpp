/*
 * Performs blocking GETs for worker threads, with one routine, fetch, behind both the file
 * download and the in-memory version. The callers differ only in the sink that receives the body
 * blocks, and fetch reports back through an Outcome. The address policy is built from the current
 * endpoints for each transfer and is also what isRedirectAllowed consults. When a transfer ends,
 * its HTTP status or lack of one also updates the shared offline state, which other code reads
 * before trying the network.
 */
#include "google/HttpTransfer.h"

#include "google/GoogleEndpoints.h"
#include "google/OfflineState.h"
#include "platform/HttpCall.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>

namespace Kernova::Google {
namespace {

using Platform::HttpCall;

const char* const kUserAgent = "Mozilla/5.0 (X11; Linux x86_64) Kernova/1.0";

// ok is set in one place only, after status and length have been checked, so an early return
// counts as a failure. bytes counts what was read from the reply, including a block that went over
// the limit.
struct Outcome {
    bool ok = false;
    QString failure;  // why it failed, for the log
    qint64 bytes = 0;
};

// Without an application object there is no GUI thread to protect, so the answer is false.
bool onGuiThread()
{
    const auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Addresses on the configured Google bases only.
Platform::HttpPolicy googlePolicy(const GoogleEndpoints& endpoints)
{
    Platform::HttpPolicy policy;
    // Captures endpoints by value because the policy outlives this function's reference parameter.
    policy.allowed = [endpoints](const QUrl& url) { return endpoints.isAllowed(url); };
    return policy;
}

// One GET, each block of the body handed to `sink` (false from the sink
// aborts). Waits on a local event loop until the reply ends.
Outcome fetch(const QUrl& url, int timeoutMs, qint64 maxBytes, const std::atomic<bool>* cancel,
              const std::function<bool(const QByteArray&)>& sink)
{
    Outcome out;
    if (onGuiThread()) {
        out.failure = QStringLiteral("refused on the GUI thread");
        return out;
    }
    Platform::HttpPolicy policy = googlePolicy(GoogleEndpoints::current());
    policy.maxBytes = maxBytes;
    // Zero or a negative timeout becomes 1 ms, while 1200 stays 1200. This bounds a stall, not the
    // whole transfer.
    policy.stallMs = timeoutMs > 0 ? timeoutMs : 1;
    policy.collectBody = false;

    // Declared before call so that it is destroyed after it; the reply belongs to this manager.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    request.setRawHeader("Accept", "*/*");
    const std::unique_ptr<HttpCall> call(HttpCall::get(manager, request, policy));
    bool sinkRefused = false;
    // Runs on readyRead and once more after the wait. It stops as soon as the call has failed or
    // the sink has refused, so no block reaches the sink after an abort.
    const auto drain = [&] {
        QNetworkReply* reply = call->reply();
        while (reply && reply->bytesAvailable() > 0 && !sinkRefused && call->failure() == HttpCall::Failure::None) {
            const QByteArray block = reply->read(65536);
            if (block.isEmpty())
                break;
            out.bytes += block.size();
            // Tested before the sink sees the block, so the sink never receives more than
            // maxBytes. With a limit of 262144, a body of exactly that size passes and one more
            // byte aborts.
            if (out.bytes > maxBytes) {
                call->abort(HttpCall::Failure::TooLarge);
                return;
            }
            if (!sink(block)) {
                // Lets the Cancelled case below tell a failed write from a cancel by the caller.
                sinkRefused = true;
                call->abort();
                return;
            }
        }
    };
    // call is the context object, so the connection ends with it and cannot run drain on dead
    // locals.
    if (QNetworkReply* reply = call->reply())
        QObject::connect(reply, &QNetworkReply::readyRead, call.get(), drain);
    Platform::waitForHttpCall(*call, cancel);
    QNetworkReply* reply = call->reply();
    // Picks up bytes still buffered when the reply finished; without this the length check below
    // could report a complete body as cut short.
    if (reply && call->failure() == HttpCall::Failure::None && reply->error() == QNetworkReply::NoError)
        drain();

    const int status = call->status();
    const qint64 declared = reply ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() : 0;
    // Qt unpacks a compressed body itself, while Content-Length counts the packed bytes. A body of
    // 300 packed and 1000 unpacked bytes would look wrong, so encoded replies skip the length
    // comparison.
    const bool encoded = reply && reply->hasRawHeader("Content-Encoding")
                      && reply->rawHeader("Content-Encoding").trimmed().toLower() != "identity";
    // Cases that return say nothing about the network; cases that break go on to update the
    // offline state. Keep that split when adding a case.
    switch (call->failure()) {
    case HttpCall::Failure::RefusedAddress:
        out.failure = QStringLiteral("address outside the Google Fonts hosts");
        return out;
    case HttpCall::Failure::RefusedRedirect:
        out.failure = QStringLiteral("refused redirect to %1").arg(call->refusedTarget().toString());
        return out;
    case HttpCall::Failure::TooLarge:
        out.failure = QStringLiteral("body larger than %1 bytes").arg(maxBytes);
        break;
    case HttpCall::Failure::Cancelled:
        out.failure = sinkRefused ? QStringLiteral("write error") : QStringLiteral("cancelled");
        return out;
    case HttpCall::Failure::Stalled:
    case HttpCall::Failure::TimedOut:
    case HttpCall::Failure::Transfer:
        out.failure = call->failureText();
        break;
    case HttpCall::Failure::None:
        if (status == 0)
            out.failure = QStringLiteral("no HTTP status");
        else if (status != 200)
            out.failure = QStringLiteral("server returned HTTP %1").arg(status);
        else if (!encoded && reply->hasRawHeader("Content-Length") && declared != out.bytes)
            out.failure = QStringLiteral("body cut short (%1 of %2 bytes)").arg(out.bytes).arg(declared);
        else
            out.ok = true;
        break;
    }
    // What the transfer says about the network: an HTTP answer of any kind
    // means it is there; none at all (no host, refused, no data in time)
    // counts towards being offline. A cancelled or refused transfer says nothing.
    if (status != 0)
        offlineState().noteAnswer();
    else if (call->failure() == HttpCall::Failure::Stalled || call->failure() == HttpCall::Failure::TimedOut
             || call->failure() == HttpCall::Failure::Transfer)
        offlineState().noteNoAnswer();
    return out;
}

QUrl parse(const QString& text) { return QUrl(text, QUrl::TolerantMode); }

}  // namespace

bool isRedirectAllowed(const QUrl& from, const QUrl& to)
{
    // The refusal is a reason text, so an empty one means the redirect may be followed.
    return Platform::httpRedirectRefusal(googlePolicy(GoogleEndpoints::current()), from, to).isEmpty();
}

bool httpDownloadToFile(const QString& urlText, const QString& destPath, int receiveTimeoutMs,
                        const std::atomic<bool>* cancel)
{
    const QString prefix = QStringLiteral("httpDownloadToFile: ");
    const QUrl url = parse(urlText);
    if (!url.isValid()) {
        logWarn((prefix + QStringLiteral("Invalid URL: %1").arg(urlText)).toStdString());
        return false;
    }
    // A relative address such as fonts/a.ttf is a valid QUrl but has no host.
    if (url.host().isEmpty()) {
        logWarn((prefix + QStringLiteral("Empty host for URL: %1").arg(urlText)).toStdString());
        return false;
    }
    QFile file(destPath);
    // Truncates before the request starts, so earlier content at destPath is lost even when the
    // transfer then fails. Pass a temporary path, not a file worth keeping.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logWarn((prefix + QStringLiteral("Failed to open destination file for write: %1").arg(destPath)).toStdString());
        return false;
    }
    const Outcome out = fetch(url, receiveTimeoutMs, kMaxDownloadBytes, cancel,
                              [&](const QByteArray& block) { return file.write(block) == block.size(); });
    // QFile buffers writes, so a full disk may show up only here, after the sink accepted all
    // blocks.
    const bool flushed = file.flush();
    file.close();
    if (!out.ok || !flushed) {
        file.remove();
        logWarn((prefix + QStringLiteral("%1 for %2").arg(out.ok ? QStringLiteral("write error") : out.failure, urlText))
                    .toStdString());
        return false;
    }
    // 500 bytes is refused and 501 accepted, even with status 200.
    if (out.bytes <= 500) {
        file.remove();
        logWarn((prefix + QStringLiteral("Downloaded file too small (<=500 bytes) for %1").arg(urlText)).toStdString());
        return false;
    }
    logInfo((prefix + QStringLiteral("Successfully downloaded %1 (%2 bytes)").arg(urlText).arg(out.bytes)).toStdString());
    return true;
}

// An empty result also stands for a 200 reply with no body; callers cannot tell the two apart.
QByteArray httpGet(const QString& urlText, int timeoutMs, qint64 maxBytes, const std::atomic<bool>* cancel)
{
    const QUrl url = parse(urlText);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    QByteArray body;
    // This sink never refuses, so the size limit comes from fetch alone. A partial body collected
    // before a failure is dropped below.
    const Outcome out = fetch(url, timeoutMs, maxBytes, cancel, [&](const QByteArray& block) {
        body.append(block);
        return true;
    });
    return out.ok ? body : QByteArray();
}

}  // namespace Kernova::Google
