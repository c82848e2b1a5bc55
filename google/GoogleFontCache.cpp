/*
 * Names the files of the font cache and finds copies already in it without using the network. The
 * resolveLocalFontFile functions share one rule, resolveLocalCopy: the names made from family and
 * style first, then the main address, then the alternate one. That rule takes its "is this a file"
 * test as a parameter, so it runs against the file system or against a CacheListing read
 * beforehand. A listing is a snapshot: files added to the folder after read() are not found
 * through it. These lookups test existence alone, not size or content.
 */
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

// Trims first, then swaps characters one for one: " A/B: C " becomes "A_B_ C". Different names can
// end up equal, as "A/B" and "A:B" both give "A_B".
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

// The text is hashed exactly as given, so a copy is found again only under the same spelling of
// its address.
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

// What hashFileName() makes: 32 lower-case hex digits and ".ttf".
bool isHashFileName(const QString& name)
{
    // 36 is the 32 digits plus the 4 characters of ".ttf". Testing the size first keeps at(i)
    // below in range.
    if (name.size() != 36 || !name.endsWith(QLatin1String(".ttf")))
        return false;
    for (qsizetype i = 0; i < 32; ++i) {
        const char16_t c = name.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// Both sides are cleaned as text before they are compared. With the folder "/c", the path
// "/c/../x.ttf" becomes "/x.ttf" and fails, and "/c/sub/a.ttf" fails because a "/" remains after
// the folder. Only the path is made absolute, so the folder must already be.
bool isInsideFolder(const QString& folder, const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString dir = QDir::cleanPath(folder);
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return clean.startsWith(dir + QLatin1Char('/')) && !clean.mid(dir.size() + 1).contains(QLatin1Char('/'));
}

// The lookup rule of a cached copy, over any way of asking whether a path is
// a regular file in the cache. `hashNames` false says the folder holds no
// copy known by its address, so none is looked for.
template <typename IsFile>
QString cachedCopyIn(const QString& dir, const QString& url, const IsFile& isFile, bool hashNames = true)
{
    if (url.isEmpty())
        return {};
    if (isRemoteAddress(url)) {
        if (!hashNames)
            return {};
        const QString candidate = dir + QLatin1Char('/') + hashFileName(url);
        return isFile(candidate) ? candidate : QString();
    }
    // A local path counts only inside the cache: remote data never names
    // another file of the user's.
    return isInsideFolder(dir, url) && isFile(url) ? url : QString();
}

// An empty family skips the named copies. With both addresses empty nothing is looked for, even if
// a named copy exists.
template <typename IsFile>
QString resolveLocalCopy(const QString& cacheDir, const QString& url, const QString& alternateUrl,
                         const QString& family, const QString& style, const IsFile& isFile, bool hashNames = true)
{
    if (url.isEmpty() && alternateUrl.isEmpty())
        return {};
    if (!family.isEmpty()) {
        const QString dir = cacheDir + QLatin1Char('/');
        const QString s = style.isEmpty() ? QStringLiteral("Regular") : style;
        const QString named = dir + namedFileName(family, s);
        if (isFile(named))
            return named;
        if (s.compare(QLatin1String("Regular"), Qt::CaseInsensitive) == 0) {
            const QString plain = dir + sanitizeFileName(family) + QStringLiteral(".ttf");
            if (isFile(plain))
                return plain;
        }
    }
    const QString primary = cachedCopyIn(cacheDir, url, isFile, hashNames);
    if (!primary.isEmpty())
        return primary;
    if (alternateUrl.isEmpty() || alternateUrl == url)
        return {};
    return cachedCopyIn(cacheDir, alternateUrl, isFile, hashNames);
}

bool isRegularFile(const QString& path) { return QFileInfo(path).isFile(); }

}  // namespace

bool isInsideCache(const QString& path) { return isInsideFolder(cacheDirectory(), path); }

bool fileHasAtLeast(const QString& path, qint64 minimumBytes)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() >= minimumBytes;
}

QString cachedFontPathForUrl(const QString& url)
{
    return url.isEmpty() ? QString() : cachedCopyIn(cacheDirectory(), url, isRegularFile);
}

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
    return resolveLocalCopy(cacheDir, url, alternateUrl, family, style, isRegularFile);
}

CacheListing CacheListing::read(const QString& cacheDir)
{
    CacheListing listing;
    listing.m_folder = cacheDir;
    const QDir dir(cacheDir);
    // What a lookup by path would find: a regular file, or a link to one.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        if (info.isFile()) {
            listing.m_sizes.insert(info.fileName(), info.size());
            // One such name is enough to set the flag. While it stays false, lookups over the
            // listing skip the MD5 of each address.
            listing.m_hashNames = listing.m_hashNames || isHashFileName(info.fileName());
        }
    return listing;
}

qint64 CacheListing::sizeOf(const QString& path) const
{
    const qsizetype folderLength = m_folder.size();
    // With the folder "/c" (length 2), "/c/a.ttf" is looked up as "a.ttf", the text from index 3,
    // while "/c/sub/a.ttf" has a further slash and goes to the file system below. The folder must
    // match as written; nothing is cleaned here.
    if (path.size() > folderLength + 1 && path.startsWith(m_folder) && path.at(folderLength) == QLatin1Char('/')
        && path.indexOf(QLatin1Char('/'), folderLength + 1) < 0)
        return m_sizes.value(path.mid(folderLength + 1), -1);
    const QFileInfo info(path);
    return info.isFile() ? info.size() : -1;
}

QString resolveLocalFontFileIn(const CacheListing& listing, const QString& url, const QString& alternateUrl,
                               const QString& family, const QString& style)
{
    // An empty folder holds no copy (the first run's case): no names to build.
    if (listing.isEmpty())
        return {};
    // A file of 0 bytes still counts as present, since only -1 means none.
    return resolveLocalCopy(
        listing.folder(), url, alternateUrl, family, style,
        [&listing](const QString& path) { return listing.sizeOf(path) >= 0; }, listing.holdsHashNames());
}

}  // namespace Kernova::Google
