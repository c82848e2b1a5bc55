#include "google/HttpTransfer.h"

#include "google/GoogleEndpoints.h"
#include "google/OfflineState.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace Kernova::Google {
namespace {

constexpr int kCancelPollMs = 50;
const char* const kUserAgent = "Mozilla/5.0 (X11; Linux x86_64) Kernova/1.0";

struct Outcome {
    bool ok = false;
    QString failure;  // why it failed, for the log
    qint64 bytes = 0;
};

bool onGuiThread()
{
    const auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool isDowngrade(const QUrl& from, const QUrl& to)
{
    return from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
}

// One GET, each block of the body handed to `sink` (false from the sink
// aborts). Runs a local event loop until the reply ends.
Outcome fetch(const QUrl& url, int timeoutMs, qint64 maxBytes, const std::atomic<bool>* cancel,
              const std::function<bool(const QByteArray&)>& sink)
{
    Outcome out;
    if (onGuiThread()) {
        out.failure = QStringLiteral("refused on the GUI thread");
        return out;
    }
    const GoogleEndpoints endpoints = GoogleEndpoints::current();
    if (!endpoints.isAllowed(url)) {
        out.failure = QStringLiteral("address outside the Google Fonts hosts");
        return out;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs > 0 ? timeoutMs : 1);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    request.setRawHeader("Accept", "*/*");

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    bool sinkRefused = false;
    bool tooLarge = false;
    bool cancelled = false;
    QString redirectRefusal;
    QUrl current = url;

    const auto drain = [&] {
        while (reply->bytesAvailable() > 0 && !sinkRefused && !tooLarge) {
            const QByteArray block = reply->read(65536);
            if (block.isEmpty())
                break;
            out.bytes += block.size();
            if (out.bytes > maxBytes) {
                tooLarge = true;
                reply->abort();
                return;
            }
            if (!sink(block)) {
                sinkRefused = true;
                reply->abort();
                return;
            }
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
        const QUrl next = current.resolved(target);
        if (isDowngrade(current, next) || !endpoints.isAllowed(next)) {  // see isRedirectAllowed
            redirectRefusal = next.toString();
            reply->abort();
            return;
        }
        current = next;
        emit reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    if (cancel) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (cancel->load(std::memory_order_relaxed)) {
                cancelled = true;
                reply->abort();
            }
        });
        poll.start(kCancelPollMs);
    }
    if (!reply->isFinished())
        loop.exec();
    poll.stop();
    if (reply->error() == QNetworkReply::NoError)
        drain();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const bool encoded = reply->hasRawHeader("Content-Encoding")
                      && reply->rawHeader("Content-Encoding").trimmed().toLower() != "identity";
    if (cancelled)
        out.failure = QStringLiteral("cancelled");
    else if (!redirectRefusal.isEmpty())
        out.failure = QStringLiteral("refused redirect to %1").arg(redirectRefusal);
    else if (tooLarge)
        out.failure = QStringLiteral("body larger than %1 bytes").arg(maxBytes);
    else if (sinkRefused)
        out.failure = QStringLiteral("write error");
    else if (!status.isValid() && reply->error() == QNetworkReply::NoError)
        out.failure = QStringLiteral("no HTTP status");
    else if (status.isValid() && status.toInt() != 200)
        out.failure = QStringLiteral("server returned HTTP %1").arg(status.toInt());
    else if (reply->error() != QNetworkReply::NoError)
        out.failure = reply->error() == QNetworkReply::OperationCanceledError
                          ? QStringLiteral("timed out after %1 ms without data").arg(timeoutMs)
                          : QStringLiteral("transfer error: %1").arg(reply->errorString());
    else if (!encoded && reply->hasRawHeader("Content-Length") && declared != out.bytes)
        out.failure = QStringLiteral("body cut short (%1 of %2 bytes)").arg(out.bytes).arg(declared);
    else
        out.ok = true;
    // What the transfer says about the network: an HTTP answer of any kind
    // means it is there; none at all (no host, refused, no data in time)
    // counts towards being offline. A cancelled or refused transfer says nothing.
    if (status.isValid())
        offlineState().noteAnswer();
    else if (!cancelled && redirectRefusal.isEmpty() && reply->error() != QNetworkReply::NoError)
        offlineState().noteNoAnswer();
    delete reply;
    return out;
}

QUrl parse(const QString& text) { return QUrl(text, QUrl::TolerantMode); }

}  // namespace

bool isRedirectAllowed(const QUrl& from, const QUrl& to)
{
    return !isDowngrade(from, to) && GoogleEndpoints::current().isAllowed(to);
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
    if (url.host().isEmpty()) {
        logWarn((prefix + QStringLiteral("Empty host for URL: %1").arg(urlText)).toStdString());
        return false;
    }
    QFile file(destPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logWarn((prefix + QStringLiteral("Failed to open destination file for write: %1").arg(destPath)).toStdString());
        return false;
    }
    const Outcome out = fetch(url, receiveTimeoutMs, kMaxDownloadBytes, cancel,
                              [&](const QByteArray& block) { return file.write(block) == block.size(); });
    const bool flushed = file.flush();
    file.close();
    if (!out.ok || !flushed) {
        file.remove();
        logWarn((prefix + QStringLiteral("%1 for %2").arg(out.ok ? QStringLiteral("write error") : out.failure, urlText))
                    .toStdString());
        return false;
    }
    if (out.bytes <= 500) {
        file.remove();
        logWarn((prefix + QStringLiteral("Downloaded file too small (<=500 bytes) for %1").arg(urlText)).toStdString());
        return false;
    }
    logInfo((prefix + QStringLiteral("Successfully downloaded %1 (%2 bytes)").arg(urlText).arg(out.bytes)).toStdString());
    return true;
}

QByteArray httpGet(const QString& urlText, int timeoutMs, qint64 maxBytes, const std::atomic<bool>* cancel)
{
    const QUrl url = parse(urlText);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    QByteArray body;
    const Outcome out = fetch(url, timeoutMs, maxBytes, cancel, [&](const QByteArray& block) {
        body.append(block);
        return true;
    });
    return out.ok ? body : QByteArray();
}

}  // namespace Kernova::Google
