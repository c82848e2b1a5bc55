#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>

namespace Kernova::Google {

// Blocking HTTP GET for worker threads, on a QNetworkAccessManager of the
// calling thread with a local event loop (platform/HttpCall). Refused on the
// GUI thread.
//
// Only addresses on the configured Google bases are fetched (GoogleEndpoints);
// a redirect is followed only to such an address and never from https to
// http. A response counts only with status 200 (a reply whose status cannot
// be read is a failure) and a whole body: a transfer error or a body shorter
// than its Content-Length fails, whatever its size. `receiveTimeoutMs` bounds
// each wait for data. A set `cancel` flag aborts the transfer within ~50 ms.

// Streams the body into `destPath` (created or truncated). True when the
// file holds the whole body of a 200 response of more than 500 bytes; on
// any failure the file is removed. Logs one line per failure and the success.
bool httpDownloadToFile(const QString& url, const QString& destPath, int receiveTimeoutMs,
                        const std::atomic<bool>* cancel = nullptr);

// The body of a 200 response, at most `maxBytes` long (a longer body is a
// failure); empty on any failure. Silent.
QByteArray httpGet(const QString& url, int timeoutMs, qint64 maxBytes = 16 * 1024 * 1024,
                   const std::atomic<bool>* cancel = nullptr);

// Whether a redirect from `from` to `to` may be followed: never from https
// to http, plain http only to this computer, and only to an address on the
// configured Google bases.
bool isRedirectAllowed(const QUrl& from, const QUrl& to);

// The largest file httpDownloadToFile accepts.
inline constexpr qint64 kMaxDownloadBytes = 256LL * 1024 * 1024;

}  // namespace Kernova::Google
