/*
 * Decides whether an address or redirect may be used, answering with a reason text or, when
 * allowed, an empty one. The general rules run first and the policy's own host check last, so a
 * policy can narrow them but not widen them.
 */
#include "platform/HttpRules.h"

#include <QHostAddress>

namespace Kernova::Platform {

namespace {

bool isScheme(const QUrl& url, const char* scheme)
{
    return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

int effectivePort(const QUrl& url)
{
    // An absent port counts as the scheme's default, so an https address with 443 spelled out has
    // the same origin as one without a port.
    return url.port(isScheme(url, "https") ? 443 : 80);
}

}  // namespace

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString httpRefusal(const HttpPolicy& policy, const QUrl& url)
{
    if (!url.isValid() || url.isRelative())
        return QStringLiteral("not a valid address");
    if (!isScheme(url, "http") && !isScheme(url, "https"))
        return QStringLiteral("not an http or https address");
    if (url.host().isEmpty())
        return QStringLiteral("an address without a host");
    if (!url.userInfo().isEmpty())
        return QStringLiteral("an address with user information");
    if (isScheme(url, "http") && !isLoopbackHost(url.host()))
        return QStringLiteral("plain http is only used for this computer");
    if (policy.allowed && !policy.allowed(url))
        return QStringLiteral("a host this request may not reach");
    return {};
}

QString httpRedirectRefusal(const HttpPolicy& policy, const QUrl& from, const QUrl& to)
{
    if (isScheme(from, "https") && !isScheme(to, "https"))
        return QStringLiteral("from https to http");
    return httpRefusal(policy, to);
}

bool sameHttpOrigin(const QUrl& a, const QUrl& b)
{
    return a.isValid() && b.isValid() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

}  // namespace Kernova::Platform
