#include "google/GoogleFontCache.h"

#include "db/FontDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace Kernova::Google {

QString cacheDirectory()
{
    return QString::fromStdString(FontDatabase::getDataDirectory()) + QStringLiteral("/GoogleFontsCache");
}

bool ensureCacheDirectory() { return QDir().mkpath(cacheDirectory()); }

QString sanitizeFileName(const QString& name)
{
    QString out = name.trimmed();
    for (QChar& c : out) {
        switch (c.unicode()) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    return out;
}

QString hashFileName(const QString& url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex())
         + QStringLiteral(".ttf");
}

QString namedFileName(const QString& family, const QString& style)
{
    const QString s = style.isEmpty() ? QStringLiteral("Regular") : style;
    return sanitizeFileName(family) + QLatin1Char('-') + sanitizeFileName(s) + QStringLiteral(".ttf");
}

bool isRemoteAddress(const QString& url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

namespace {

bool isInsideFolder(const QString& folder, const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString dir = QDir::cleanPath(folder);
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return clean.startsWith(dir + QLatin1Char('/')) && !clean.mid(dir.size() + 1).contains(QLatin1Char('/'));
}

QString cachedCopyIn(const QString& dir, const QString& url)
{
    if (url.isEmpty())
        return {};
    if (isRemoteAddress(url)) {
        const QString candidate = dir + QLatin1Char('/') + hashFileName(url);
        return QFileInfo::exists(candidate) ? candidate : QString();
    }
    // A local path counts only inside the cache: remote data never names
    // another file of the user's.
    return isInsideFolder(dir, url) && QFileInfo(url).isFile() ? url : QString();
}

}  // namespace

bool isInsideCache(const QString& path) { return isInsideFolder(cacheDirectory(), path); }

bool fileHasAtLeast(const QString& path, qint64 minimumBytes)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() >= minimumBytes;
}

QString cachedFontPathForUrl(const QString& url) { return url.isEmpty() ? QString() : cachedCopyIn(cacheDirectory(), url); }

QString resolveLocalFontFile(const QString& url, const QString& alternateUrl, const QString& family,
                             const QString& style)
{
    if (url.isEmpty() && alternateUrl.isEmpty())
        return {};
    return resolveLocalFontFileIn(cacheDirectory(), url, alternateUrl, family, style);
}

QString resolveLocalFontFileIn(const QString& cacheDir, const QString& url, const QString& alternateUrl,
                               const QString& family, const QString& style)
{
    if (url.isEmpty() && alternateUrl.isEmpty())
        return {};
    if (!family.isEmpty()) {
        const QString dir = cacheDir + QLatin1Char('/');
        const QString s = style.isEmpty() ? QStringLiteral("Regular") : style;
        const QString named = dir + namedFileName(family, s);
        if (QFileInfo(named).isFile())
            return named;
        if (s.compare(QLatin1String("Regular"), Qt::CaseInsensitive) == 0) {
            const QString plain = dir + sanitizeFileName(family) + QStringLiteral(".ttf");
            if (QFileInfo(plain).isFile())
                return plain;
        }
    }
    const QString primary = cachedCopyIn(cacheDir, url);
    if (!primary.isEmpty())
        return primary;
    if (alternateUrl.isEmpty() || alternateUrl == url)
        return {};
    return cachedCopyIn(cacheDir, alternateUrl);
}

}  // namespace Kernova::Google
