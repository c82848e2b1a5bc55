#pragma once

// The rules a kind of HTTP request is sent by (platform/HttpCall.h sends
// under them): which addresses it may reach, how large its answer may be,
// how long it may take. Beyond a policy's own hosts, every request keeps to
// http and https with a host and no user information, uses plain http only
// to this computer, and never follows a redirect from https to http.

#include <QString>
#include <QtGlobal>
#include <QUrl>

#include <functional>

namespace Kernova::Platform {

struct HttpPolicy {
    // The hosts a request and its redirects may reach; unset: any host.
    std::function<bool(const QUrl&)> allowed;
    // The largest answer; 0: no cap (an event stream bounded by its reader).
    qint64 maxBytes = 16LL * 1024 * 1024;
    // The whole transfer, and the longest wait for data; 0: none.
    int timeoutMs = 0;
    int stallMs = 0;
    // Redirects followed at most; 0 follows none.
    int maxRedirects = 5;
    // Whether the answer is read by the call into body(); otherwise the
    // caller reads reply() as data comes (a file, an event stream).
    bool collectBody = true;
};

// A host name or address of this computer.
bool isLoopbackHost(const QString& host);
// Why `url` may not be requested under `policy`; empty when it may.
QString httpRefusal(const HttpPolicy& policy, const QUrl& url);
// Why a redirect from `from` to `to` may not be followed; empty when it may.
QString httpRedirectRefusal(const HttpPolicy& policy, const QUrl& from, const QUrl& to);
// Whether two addresses share scheme, host and port (a same-origin rule).
bool sameHttpOrigin(const QUrl& a, const QUrl& b);

}  // namespace Kernova::Platform
