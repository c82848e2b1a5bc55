/*
 * Supplies the base addresses for Google Fonts requests and decides whether a URL lies below one
 * of them. GoogleEndpoints::current() returns the endpoints set by setCurrent() if there are any,
 * and otherwise the built-in defaults overlaid with the program settings. The two sources meet in
 * one mutex-guarded optional, which reloadFromSettings() empties. AllowedAddresses parses the
 * bases once, at construction, and answers the permission checks from that snapshot, so later
 * endpoint changes do not reach an existing object.
 */
#include "google/GoogleEndpoints.h"
#include "platform/ProgramSettings.h"

#include <QMutex>
#include <QSettings>

#include <array>
#include <optional>

namespace Kernova::Google {
namespace {

QMutex& endpointsMutex()
{
    static QMutex m;
    return m;
}

// Empty means the settings apply. Each access must hold endpointsMutex().
std::optional<GoogleEndpoints>& override()
{
    static std::optional<GoogleEndpoints> value;
    return value;
}

QString trimmedBase(QString base)
{
    base = base.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString withoutScheme(const QString& base)
{
    const int at = base.indexOf(QLatin1String("://"));
    return at < 0 ? base : base.mid(at + 3);
}

// The order is part of the contract: rebase() pairs two of these arrays by index, and
// allowsStatic() relies on staticBase being at index 4. The pointers refer into `e`, which must
// outlive the array.
std::array<const QString*, 5> bases(const GoogleEndpoints& e)
{
    return {&e.metadataBase, &e.rawBase, &e.cdnBase, &e.cssBase, &e.staticBase};
}

bool inside(const QUrl& url, const QUrl& base)
{
    if (!base.isValid() || base.host().isEmpty())
        return false;
    if (url.scheme().compare(base.scheme(), Qt::CaseInsensitive) != 0)
        return false;
    if (url.host().compare(base.host(), Qt::CaseInsensitive) != 0)
        return false;
    const int defaultPort = base.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    if (url.port(defaultPort) != base.port(defaultPort))
        return false;
    if (!url.userInfo().isEmpty())
        return false;
    // The path must lie below the base's path, compared by whole segments.
    const QString basePath = base.path(QUrl::FullyEncoded);
    const QString path = url.path(QUrl::FullyEncoded);
    if (basePath.isEmpty() || basePath == QLatin1String("/"))
        return true;
    // With base path "/a", the paths "/a" and "/a/b" pass but "/ab" does not.
    return path == basePath || path.startsWith(basePath + QLatin1Char('/'));
}

}  // namespace

GoogleEndpoints GoogleEndpoints::defaults() { return GoogleEndpoints(); }

GoogleEndpoints GoogleEndpoints::current()
{
    {
        // The copy is made under the lock, which is released before the settings are read.
        QMutexLocker lock(&endpointsMutex());
        if (override())
            return *override();
    }
    GoogleEndpoints e;
    Kernova::Platform::ProgramSettings settings;
    const auto read = [&](const char* key, QString& field) {
        // A missing key yields the built-in value, and one that is blank after trimming leaves it
        // in place.
        const QString value = trimmedBase(settings.value(QLatin1String(key), field).toString());
        if (!value.isEmpty())
            field = value;
    };
    read("Google/MetadataBaseUrl", e.metadataBase);
    read("Google/RawBaseUrl", e.rawBase);
    read("Google/CdnBaseUrl", e.cdnBase);
    read("Google/CssBaseUrl", e.cssBase);
    read("Google/StaticBaseUrl", e.staticBase);
    return e;
}

void GoogleEndpoints::setCurrent(const GoogleEndpoints& endpoints)
{
    GoogleEndpoints e = endpoints;
    for (QString* base : {&e.metadataBase, &e.rawBase, &e.cdnBase, &e.cssBase, &e.staticBase})
        *base = trimmedBase(*base);
    QMutexLocker lock(&endpointsMutex());
    override() = e;
}

void GoogleEndpoints::reloadFromSettings()
{
    // Nothing is read here; the next current() call reads the settings afresh.
    QMutexLocker lock(&endpointsMutex());
    override().reset();
}

QString GoogleEndpoints::rawPrefix() const { return withoutScheme(rawBase) + QStringLiteral("/google/fonts/main/"); }
QString GoogleEndpoints::cdnPrefix() const { return withoutScheme(cdnBase) + QStringLiteral("/gh/google/fonts@main/"); }
QString GoogleEndpoints::iconsBase() const { return rawBase + QStringLiteral("/google/material-design-icons/master/"); }
QString GoogleEndpoints::metadataUrl() const { return metadataBase + QStringLiteral("/metadata/fonts"); }
QString GoogleEndpoints::cssUrl() const { return cssBase + QStringLiteral("/css2"); }

bool GoogleEndpoints::isAllowed(const QUrl& url) const { return AllowedAddresses(*this).allows(url); }

bool GoogleEndpoints::isStaticFile(const QUrl& url) const { return AllowedAddresses(*this).allowsStatic(url); }

AllowedAddresses::AllowedAddresses(const GoogleEndpoints& endpoints)
{
    const auto texts = bases(endpoints);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // An unparsable base stays in the array, where inside() rejects it. Its text stays empty,
        // so the string check skips it.
        m_bases[i] = QUrl(*texts[i], QUrl::StrictMode);
        const QUrl& base = m_bases[i];
        // Only a base without user, query or fragment has a text every
        // address below it starts with.
        if (!base.isValid() || base.host().isEmpty() || !base.userInfo().isEmpty() || base.hasQuery()
            || base.hasFragment())
            continue;
        QString text = base.toString(QUrl::FullyEncoded);
        if (base.path(QUrl::FullyEncoded) == QLatin1String("/"))
            text.chop(1);  // every path lies below the root
        m_baseTexts[i] = text.toStdString() + '/';
    }
}

bool AllowedAddresses::allows(const QUrl& url) const
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    for (const QUrl& base : m_bases)
        if (inside(url, base))
            return true;
    return false;
}

// Tries a plain prefix comparison first to avoid parsing a QUrl. A miss is not final: a host in
// other letter case or an explicit default port can still pass the parsed check.
bool AllowedAddresses::allows(std::string_view url) const
{
    // The authority ends at the first "/" after "//", so an address that
    // starts with a base's text lies on that base's host and port, with no
    // user, and its path starts with the base's path and a "/".
    for (const std::string& text : m_baseTexts)
        if (!text.empty() && url.substr(0, text.size()) == text)
            return true;
    return allows(QUrl(QString::fromUtf8(url.data(), qsizetype(url.size())), QUrl::TolerantMode));
}

bool AllowedAddresses::allowsStatic(const QUrl& url) const { return url.isValid() && inside(url, m_bases[4]); }

QString GoogleEndpoints::rebase(const QString& url) const
{
    const GoogleEndpoints builtIn;
    const auto from = bases(builtIn);
    const auto to = bases(*this);
    for (std::size_t i = 0; i < from.size(); ++i) {
        const QString& b = *from[i];
        if (*to[i] != b && url.startsWith(b + QLatin1Char('/')))
            return *to[i] + url.mid(b.size());
    }
    return url;
}

}  // namespace Kernova::Google
