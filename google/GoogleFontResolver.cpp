/*
 * Turns a font's addresses, family and style into the path of a file in the cache, downloading it
 * when needed. resolveFontPath tries the main address, the alternate one and a built-in table in
 * turn. Each goes through resolveFromUrl, which normalises the address, checks its host, looks in
 * the cache and only then downloads to a temporary file that is validated and renamed into place.
 * Failures are counted per normalised address in a table shared by all threads, and an address at
 * the threshold is not fetched until its count is cleared. An empty result means that no file was
 * obtained.
 */
#include "google/GoogleFontResolver.h"

#include "fontfile/FreeTypeFaceFile.h"
#include "google/FontFileCheck.h"
#include "google/GoogleEndpoints.h"
#include "google/GoogleFontCache.h"
#include "google/HttpTransfer.h"
#include "google/OfflineState.h"
#include "google/TargetLocks.h"
#include "platform/AtomicFile.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>

namespace Kernova::Google {
namespace {

constexpr int kPrimaryTimeoutMs = 6000;
constexpr int kAlternativeTimeoutMs = 8000;

// Failures per address, kept in memory for this run only. The keys are addresses as
// normalisedDownloadUrl returns them; hold the mutex for each access to counts.
struct FailureMemo {
    QMutex mutex;
    QHash<QString, int> counts;
};

FailureMemo& memo()
{
    static FailureMemo m;
    return m;
}

// One set of locks for the whole process, so that calls on different threads meet on the same
// target.
TargetLocks& targetLocks()
{
    static TargetLocks locks;
    return locks;
}

void log(const char* level, const QString& text)
{
    Logger::getInstance().log(level, text.toStdString());
}

void recordFailure(const QString& url)
{
    QMutexLocker lock(&memo().mutex);
    ++memo().counts[url];
}

// A temporary name no other attempt uses, even for the same address.
QString privateTempPath(const QString& dir, const QString& hashName)
{
    static std::atomic<quint64> counter{0};
    // chopped(4) takes off ".ttf". The counter tells attempts within this process apart, and the
    // process id those of another running instance: "temp_", the 32 digits, then for example
    // "-4120-7.part".
    return dir + QStringLiteral("/temp_") + hashName.chopped(4) + QLatin1Char('-')
         + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') + QString::number(++counter)
         + QStringLiteral(".part");
}

// Renames `from` over `to` in one step; false when `to` does not exist after.
bool replaceFile(const QString& from, const QString& to)
{
    std::error_code ec;
    // Both paths lie in the cache folder, so this is a rename and not a copy, and an existing
    // target is replaced whole.
    std::filesystem::rename(from.toStdString(), to.toStdString(), ec);
    return !ec && QFileInfo(to).isFile();
}

// "Family-Style.ttf" from the font's own names, empty when FreeType cannot
// read a family name.
QString nameFromFont(const QString& path)
{
    // Each call has a FreeType library of its own, so threads resolving at once do not share one.
    // The face must be released before the library.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return {};
    QString name;
    if (FT_Face face = openFreeTypeFace(library, path.toStdString(), 0)) {
        const QString family = face->family_name ? QString::fromUtf8(face->family_name) : QString();
        QString style = face->style_name ? QString::fromUtf8(face->style_name) : QString();
        if (style.trimmed().isEmpty())
            style = QStringLiteral("Regular");
        if (!sanitizeFileName(family).isEmpty())
            name = namedFileName(family, style);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return name;
}

// Tests a cached candidate: below the size floor it is deleted; a valid one
// is returned; an invalid one at or above the floor is left for a download
// to replace.
QString usableCachedFile(const QString& path, qint64 floor)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    // With the floor of 8000 that the callers pass, a file of 7999 bytes is deleted unread and one
    // of 8000 goes on to the validity check.
    if (info.size() < floor) {
        QFile::remove(path);
        return {};
    }
    return isValidFontFile(path) ? path : QString();
}

// Handles one address from start to finish. The cache is searched before the offline state and the
// failure count are asked, so a copy on disk is still returned when no download may be tried. Any
// failure gives an empty path, and the caller moves on to its next address.
QString resolveFromUrl(const QString& u, const QString& family, const QString& style,
                       const std::atomic<bool>* cancel)
{
    if (u.isEmpty())
        return {};
    if (!isRemoteAddress(u))
        return isInsideCache(u) && QFileInfo::exists(u) ? u : QString();

    const GoogleEndpoints endpoints = GoogleEndpoints::current();
    // The steps below use the normalised address, so the CDN and raw-file forms of one file share
    // a hash name and a failure count.
    const QString w = normalisedDownloadUrl(u, family, style);
    if (!endpoints.isAllowed(w)) {
        log("WARN", QStringLiteral("resolveFontPath: Refused address outside the Google Fonts hosts: %1").arg(w));
        return {};
    }
    if (!ensureCacheDirectory()) {
        log("WARN", QStringLiteral("resolveFontPath: Cannot create the cache folder %1").arg(cacheDirectory()));
        return {};
    }
    const QString dir = cacheDirectory();
    const QString hashName = hashFileName(w);
    const QString named = family.isEmpty() ? QString() : dir + QLatin1Char('/') + namedFileName(family, style);
    // Taken before the cache is searched and held until return, so a second call for the same
    // target finds the file the first one left. With a family the key is the named file, whatever
    // the address; the prefixes keep the two kinds of key apart.
    TargetLocks::Guard guard(targetLocks(), family.isEmpty() ? QStringLiteral("h:") + hashName
                                                             : QStringLiteral("n:") + named);

    if (!named.isEmpty()) {
        if (const QString hit = usableCachedFile(named, kUsableCopyBytes); !hit.isEmpty())
            return hit;
        const QString s = style.isEmpty() ? QStringLiteral("Regular") : style;
        // Only Regular may use the file named by the family alone; a request for "Bold" would
        // otherwise get another style.
        if (s.compare(QLatin1String("Regular"), Qt::CaseInsensitive) == 0) {
            const QString plain = dir + QLatin1Char('/') + sanitizeFileName(family) + QStringLiteral(".ttf");
            if (const QString hit = usableCachedFile(plain, kUsableCopyBytes); !hit.isEmpty())
                return hit;
        }
    }
    const QString hashed = dir + QLatin1Char('/') + hashName;
    if (QFileInfo(hashed).isFile()) {
        // No size floor applies here: a copy under its hash is judged by validity alone, and an
        // invalid one is deleted to make way for a download.
        if (!isValidFontFile(hashed)) {
            QFile::remove(hashed);
        } else {
            // Gives the copy its family and style name, so later lookups find it whatever the
            // address. A file already under that name is left alone, and if the rename fails the
            // copy under its hash still serves.
            if (!named.isEmpty() && !QFileInfo::exists(named) && replaceFile(hashed, named))
                return named;
            return hashed;
        }
    }

    // Offline, a family that failed waits for a retry or the network.
    if (!offlineState().mayAttempt(family))
        return {};
    {
        // The lock covers the count and not the transfer, and is released early for logging.
        // Counts go down only through the clearing functions at the end.
        QMutexLocker lock(&memo().mutex);
        if (memo().counts.value(w) >= kFailureThreshold) {
            lock.unlock();
            log("WARN", QStringLiteral("resolveFontPath: Skipping %1 — consecutive failure threshold reached (>=8)").arg(w));
            return {};
        }
    }

    const QString temp = privateTempPath(dir, hashName);
    bool downloaded = httpDownloadToFile(w, temp, kPrimaryTimeoutMs, cancel);
    // A cancelled transfer must not lead to a second one on the other host, so the flag is read
    // again.
    if (!downloaded && !(cancel && cancel->load())) {
        // Finds the same file on the other host. Normalising has already moved CDN addresses to
        // the raw-file host, so the first case is the usual one; an address with neither prefix
        // has no alternative. If both prefixes are set alike, the result equals w and no second
        // try is made.
        const QString raw = endpoints.rawPrefix(), cdn = endpoints.cdnPrefix();
        QString alternative;
        if (w.contains(raw))
            alternative = QString(w).replace(raw, cdn);
        else if (w.contains(cdn))
            alternative = QString(w).replace(cdn, raw);
        if (!alternative.isEmpty() && alternative != w) {
            log("INFO", QStringLiteral("resolveFontPath: Primary URL failed, trying alternative CDN/GitHub: %1").arg(alternative));
            downloaded = httpDownloadToFile(alternative, temp, kAlternativeTimeoutMs, cancel);
        }
    }

    // Validated under its temporary name, so that a download which fails the check never reaches a
    // name the lookups use.
    if (downloaded && isValidFontFile(temp)) {
        QString finalPath = named;
        if (finalPath.isEmpty()) {
            // Asked by address alone: the font's own names are only a label. A
            // file served for one address never replaces the cached copy of
            // another family, so a taken name leaves the copy under its hash.
            const QString own = nameFromFont(temp);
            const QString ownPath = dir + QLatin1Char('/') + own;
            if (!own.isEmpty()
                && Platform::renameWithoutReplacing(QFile::encodeName(temp).constData(),
                                                    QFile::encodeName(ownPath).constData())) {
                log("INFO", QStringLiteral("resolveFontPath: Successfully cached font to %1").arg(ownPath));
                return ownPath;
            }
            finalPath = dir + QLatin1Char('/') + hashName;
        }
        // This may overwrite an invalid file that usableCachedFile left under the final name.
        if (replaceFile(temp, finalPath)) {
            log("INFO", QStringLiteral("resolveFontPath: Successfully cached font '%1' to %2").arg(family, finalPath));
            return finalPath;
        }
        QFile::remove(temp);
        recordFailure(w);
        return {};
    }
    // Reached after a failed transfer and after an invalid download alike. The failure is counted
    // under w even when the other host was tried too.
    QFile::remove(temp);
    log("WARN", QStringLiteral("resolveFontPath: All download and validation attempts failed for '%1' (%2)").arg(family, w));
    // A transfer the caller stopped says nothing about the address.
    if (!(cancel && cancel->load()))
        recordFailure(w);
    return {};
}

}  // namespace

// Works in three steps: the CDN prefix becomes the raw-file prefix, italic markers go for upright
// styles, and the file name is fitted to the style. For the family "Lato" and style "Bold",
// "Lato-Regular.ttf" becomes "Lato-Bold.ttf". Whether such a file exists shows only when it is
// fetched.
QString normalisedDownloadUrl(const QString& url, const QString& family, const QString& style)
{
    const GoogleEndpoints endpoints = GoogleEndpoints::current();
    QString w = url;
    w.replace(endpoints.cdnPrefix(), endpoints.rawPrefix());
    // An empty style counts as upright. "Foo-Italic[wght].ttf" becomes "Foo[wght].ttf", while
    // "Foo-BoldItalic.ttf" does not contain "-Italic" and passes this step unchanged.
    if (!style.contains(QLatin1String("Italic"), Qt::CaseInsensitive)
        && !style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive)) {
        w.remove(QStringLiteral("-Italic"));
        w.remove(QStringLiteral("-italic"));
    }
    // A "[" marks a variable font, where one file covers a range of styles, so its name is kept.
    if (!family.isEmpty() && !style.isEmpty() && !w.contains(QLatin1Char('['))) {
        const int slash = w.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0) {
            const QString file = w.mid(slash + 1);
            const QString f = sanitizeFileName(family), s = sanitizeFileName(style);
            // The file name must begin with the cleaned family. For the family "Open Sans",
            // "OpenSans-Regular.ttf" stays as it is because the space does not match.
            if (file.startsWith(f, Qt::CaseInsensitive) && file.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive)
                && !file.contains(s, Qt::CaseInsensitive))
                w = w.left(slash + 1) + f + QLatin1Char('-') + s + QStringLiteral(".ttf");
        }
    }
    return w;
}

QString verifiedUpstreamUrl(const QString& family, const QString&)
{
    // Built once, on the first call. The keys are lower case to match the lookup below, and the
    // values leave out the host so that each call uses the base then in effect.
    static const QHash<QString, QString> table = [] {
        const QString fonts = QStringLiteral("google/fonts/main/ofl/");
        const QString icons = QStringLiteral("google/material-design-icons/master/");
        const QString symbols = icons + QStringLiteral("variablefont/MaterialSymbolsOutlined[FILL,GRAD,opsz,wght].ttf");
        const QString edu = fonts + QStringLiteral("edunswactfoundation/EduNSWACTFoundation[wght].ttf");
        return QHash<QString, QString>{
            {QStringLiteral("akshar"), fonts + QStringLiteral("akshar/Akshar[CTRS,wght].ttf")},
            {QStringLiteral("edu nsw act cursive"), edu},
            {QStringLiteral("edu nsw act hand pre"), edu},
            {QStringLiteral("edu qld hand"), fonts + QStringLiteral("eduqldbeginner/EduQLDBeginner[wght].ttf")},
            {QStringLiteral("edu sa hand"), fonts + QStringLiteral("edusabeginner/EduSABeginner[wght].ttf")},
            {QStringLiteral("edu vic wa nt hand"), fonts + QStringLiteral("eduvicwantbeginner/EduVICWANTBeginner[wght].ttf")},
            {QStringLiteral("edu vic wa nt hand pre"), fonts + QStringLiteral("eduauvicwantpre/EduAUVICWANTPre[wght].ttf")},
            {QStringLiteral("gfs neohellenic"), fonts + QStringLiteral("gfsneohellenic/GFSNeohellenic.ttf")},
            {QStringLiteral("im fell dw pica"), fonts + QStringLiteral("imfelldwpica/IMFePIrm28P.ttf")},
            {QStringLiteral("im fell english"), fonts + QStringLiteral("imfellenglish/IMFeENrm28P.ttf")},
            {QStringLiteral("im fell french canon"), fonts + QStringLiteral("imfellfrenchcanon/IMFeFCrm28P.ttf")},
            {QStringLiteral("im fell great primer"), fonts + QStringLiteral("imfellgreatprimer/IMFeGPrm28P.ttf")},
            {QStringLiteral("inclusive sans"), fonts + QStringLiteral("inclusivesans/InclusiveSans[wght].ttf")},
            {QStringLiteral("martel"), fonts + QStringLiteral("martel/Martel-Regular.ttf")},
            {QStringLiteral("material icons"), icons + QStringLiteral("font/MaterialIcons-Regular.ttf")},
            {QStringLiteral("material icons outlined"), icons + QStringLiteral("font/MaterialIconsOutlined-Regular.otf")},
            {QStringLiteral("material icons round"), icons + QStringLiteral("font/MaterialIconsRound-Regular.otf")},
            {QStringLiteral("material icons sharp"), icons + QStringLiteral("font/MaterialIconsSharp-Regular.otf")},
            {QStringLiteral("material icons two tone"), icons + QStringLiteral("font/MaterialIconsTwoTone-Regular.otf")},
            {QStringLiteral("material symbols"), symbols},
            {QStringLiteral("material symbols outlined"), symbols},
            {QStringLiteral("material symbols rounded"), icons + QStringLiteral("variablefont/MaterialSymbolsRounded[FILL,GRAD,opsz,wght].ttf")},
            {QStringLiteral("material symbols sharp"), icons + QStringLiteral("variablefont/MaterialSymbolsSharp[FILL,GRAD,opsz,wght].ttf")},
            {QStringLiteral("molle"), fonts + QStringLiteral("molle/Molle-Regular.ttf")},
            {QStringLiteral("noto emoji"), fonts + QStringLiteral("notoemoji/NotoEmoji[wght].ttf")},
            {QStringLiteral("noto sans cypro minoan"), fonts + QStringLiteral("notosanscyprominoan/NotoSansCyproMinoan-Regular.ttf")},
            {QStringLiteral("noto sans nandinagari"), fonts + QStringLiteral("notosansnandinagari/NotoSansNandinagari-Regular.ttf")},
            {QStringLiteral("noto sans nushu"), fonts + QStringLiteral("notosansnushu/NotoSansNushu-Regular.ttf")},
            {QStringLiteral("noto sans signwriting"), fonts + QStringLiteral("notosanssignwriting/NotoSansSignWriting-Regular.ttf")},
            {QStringLiteral("noto traditional nushu"), fonts + QStringLiteral("nototraditionalnushu/NotoTraditionalNushu[wght].ttf")},
            {QStringLiteral("rasa"), fonts + QStringLiteral("rasa/Rasa[wght].ttf")},
            {QStringLiteral("yuji hentaigana akari"), fonts + QStringLiteral("yujihentaiganaakari/YujiHentaiganaAkari-Regular.ttf")},
            {QStringLiteral("yuji hentaigana akebono"), fonts + QStringLiteral("yujihentaiganaakebono/YujiHentaiganaAkebono-Regular.ttf")},
        };
    }();
    const QString key = family.trimmed().toLower();
    if (key.isEmpty())
        return {};
    const auto it = table.constFind(key);
    return it == table.constEnd() ? QString() : GoogleEndpoints::current().rawBase + QLatin1Char('/') + *it;
}

QString resolveFontPath(const QString& url, const QString& alternateUrl, const QString& family,
                        const QString& style, const std::atomic<bool>* cancel)
{
    if (url.isEmpty() && alternateUrl.isEmpty())
        return {};
    if (!url.isEmpty())
        if (const QString path = resolveFromUrl(url, family, style, cancel); !path.isEmpty())
            return path;
    if (!alternateUrl.isEmpty() && alternateUrl != url)
        if (const QString path = resolveFromUrl(alternateUrl, family, style, cancel); !path.isEmpty())
            return path;
    // A cancelled call ends here, so it neither starts another transfer nor marks the family as
    // failed.
    if (cancel && cancel->load())
        return {};
    const QString verified = verifiedUpstreamUrl(family, style);
    if (!verified.isEmpty() && verified != url && verified != alternateUrl) {
        log("INFO", QStringLiteral("resolveFontPath: Trying verified upstream URL for '%1': %2").arg(family, verified));
        if (const QString path = resolveFromUrl(verified, family, style, cancel); !path.isEmpty())
            return path;
    }
    // Noted once per call, after the last address has failed. The flag is read again because the
    // transfer just above may have been cancelled.
    if (!(cancel && cancel->load()))
        offlineState().noteFamilyFailed(family);
    return {};
}

void clearFailedDownloads(const QString& family)
{
    if (family.isEmpty())
        return;
    // The match is by substring: "Lato" becomes "lato" and clears each address containing it in
    // any case, so another family's address with the same letters is cleared too.
    const QString key = sanitizeFileName(family).toLower();
    QMutexLocker lock(&memo().mutex);
    for (auto it = memo().counts.begin(); it != memo().counts.end();) {
        if (it.key().toLower().contains(key))
            it = memo().counts.erase(it);
        else
            ++it;
    }
}

// The match is exact, so pass the address as normalisedDownloadUrl returns it, the form the counts
// are kept under.
void forgetFailedDownload(const QString& url)
{
    QMutexLocker lock(&memo().mutex);
    memo().counts.remove(url);
}

int failedDownloadCount(const QString& url)
{
    QMutexLocker lock(&memo().mutex);
    return memo().counts.value(url);
}

void clearAllFailedDownloads()
{
    {
        // The inner block releases the mutex before the offline state is reset, so it is not held
        // across that call.
        QMutexLocker lock(&memo().mutex);
        memo().counts.clear();
    }
    offlineState().reset();
}

}  // namespace Kernova::Google
