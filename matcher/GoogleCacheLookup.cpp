/*
 * Finds a font file already in the cache folder, or known to the library, that can stand for a
 * requested family and style. The search runs from the most exact evidence to the loosest: names
 * built from family and style, the download URL's file name, the bare family name, a scan of the
 * folder, and last the library's records. The first hit ends it. Every path must pass the
 * usable-copy test before it is returned, and the folder steps also require the italic answer to
 * agree with the request. The variable flag comes from reading the file's table directory, except
 * where a library style entry already carries it.
 */
#include "matcher/GoogleCacheLookup.h"

#include "fontfile/StyleClassWords.h"
#include "google/GoogleFontCache.h"
#include "render/SpecimenProbes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace Kernova::Matcher {

bool isVariableFontFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    if (head.size() < 12)
        return false;
    // The count is big-endian, and the uchar casts stop bytes of 0x80 and above from being
    // sign-extended. Bytes 00 12 give 18 tables, so 288 bytes of records follow.
    const int tables = (uchar(head[4]) << 8) | uchar(head[5]);
    // The upper limit rejects implausible headers and keeps the next read to at most 1920 bytes.
    if (tables == 0 || tables > 120)
        return false;
    const QByteArray records = file.read(qint64(tables) * 16);
    if (records.size() < tables * 16)
        return false;
    // Each 16-byte record begins with its four-letter tag; a variable font is one that has an fvar
    // table.
    for (int i = 0; i < tables; ++i)
        if (records.mid(i * 16, 4) == "fvar")
            return true;
    return false;
}

bool isUsableCachedCopy(const QString& path)
{
    return Google::fileHasAtLeast(path, Google::kUsableCopyBytes);
}

QString plainFileNameOfUrl(const QString& url)
{
    // The path is split while still encoded, so an escaped slash cannot pass for a separator:
    // "a%2Fb.ttf" stays one segment, decodes to "a/b.ttf" and is then refused below. Query and
    // fragment are not part of the path.
    const QString encodedPath = QUrl(url).path(QUrl::FullyEncoded);
    const QString encodedName = encodedPath.section(QLatin1Char('/'), -1);
    const QString name = QUrl::fromPercentEncoding(encodedName.toUtf8());
    // The result is appended to the cache folder, so it must name an entry directly inside it. A
    // URL ending in a slash also gives an empty name.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return {};
    return name;
}

namespace {

bool mentionsItalic(const QString& text)
{
    return text.contains(QLatin1String("italic"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("oblique"), Qt::CaseInsensitive);
}

// The italic test of a candidate: its name first, then the file.
bool isItalicCandidate(const QString& name, const QString& path)
{
    return mentionsItalic(name) || isItalicFontFile(path);
}

bool containsAny(const QString& lower, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return lower.contains(QLatin1String(w)); });
}

bool hasBoldWord(const QString& lower)
{
    // "extra" alone counts as heavy, so a request for "ExtraLight" also demands a heavy word in
    // the file name.
    return StyleWords::holdsAny(lower.toStdString(), StyleWords::kHeavyCut) || lower.contains(QLatin1String("extra"));
}
bool hasLightWord(const QString& lower) { return StyleWords::holdsAny(lower.toStdString(), StyleWords::kLightCut); }

// `name` is `prefix` + anything + `suffix`, letters compared without case.
// Literal comparison: characters of the family that look like wildcards are
// only themselves.
bool matchesPattern(const QString& name, const QString& prefix, const QString& suffix)
{
    // The length test keeps prefix and suffix from overlapping: "a.ttf" starts with "a.t" and ends
    // with ".ttf", yet is too short to hold both.
    return name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix, Qt::CaseInsensitive)
           && name.endsWith(suffix, Qt::CaseInsensitive);
}

}  // namespace

CachedCopy findCachedGoogleFile(const QString& cacheDir, const QString& family, const QString& subfamily,
                                const QString& downloadUrl, MatcherLibrary* library)
{
    const QString s = Google::sanitizeFileName(family);
    const QString t = Google::sanitizeFileName(subfamily);
    QString s0 = s, t0 = t;
    s0.remove(QLatin1Char(' '));
    t0.remove(QLatin1Char(' '));
    const bool wantItalic = mentionsItalic(subfamily);
    const QString lowerSub = subfamily.toLower();

    // With an empty family name, the dashless pattern of the folder scan would match every .ttf
    // file.
    const bool safeNames = !s.isEmpty() && s != QLatin1String(".") && s != QLatin1String("..");
    if (safeNames) {
        for (const QString& path : {cacheDir + QLatin1Char('/') + s + QLatin1Char('-') + t + QStringLiteral(".ttf"),
                                    cacheDir + QLatin1Char('/') + s0 + QLatin1Char('-') + t0 + QStringLiteral(".ttf")}) {
            if (isUsableCachedCopy(path) && isItalicCandidate(path, path) == wantItalic)
                return {path, isVariableFontFile(path)};
        }
    }
    const QString urlName = plainFileNameOfUrl(downloadUrl);
    if (!urlName.isEmpty()) {
        const QString path = cacheDir + QLatin1Char('/') + urlName;
        if (isUsableCachedCopy(path) && isItalicCandidate(path, path) == wantItalic) {
            const bool variable = isVariableFontFile(path);
            // A variable file is accepted whatever style its name gives; a static one must contain
            // the requested style.
            if (variable || urlName.toLower().contains(lowerSub))
                return {path, variable};
        }
    }
    if (safeNames) {
        const QString path = cacheDir + QLatin1Char('/') + s + QStringLiteral(".ttf");
        if (isUsableCachedCopy(path) && isItalicCandidate(path, path) == wantItalic) {
            const bool variable = isVariableFontFile(path);
            // A static file named only after the family is taken as its regular cut.
            if (variable || lowerSub.contains(QLatin1String("regular")))
                return {path, variable};
        }
    }

    const QDir folder(cacheDir);
    if (safeNames && folder.exists()) {
        QStringList names;
        const QString dash = QStringLiteral("-");
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            if (matchesPattern(name, s + dash, QStringLiteral(".ttf")) || matchesPattern(name, s + dash, QStringLiteral(".otf"))
                || matchesPattern(name, s0 + dash, QStringLiteral(".ttf"))
                || matchesPattern(name, s0 + dash, QStringLiteral(".otf")) || matchesPattern(name, s, QStringLiteral(".ttf"))
                || matchesPattern(name, s0, QStringLiteral(".ttf")))
                names << name;
        }
        // The first acceptable name wins, so this order decides between several candidates.
        std::sort(names.begin(), names.end());
        const bool wantBold = hasBoldWord(lowerSub);
        const bool wantLight = hasLightWord(lowerSub);
        for (const QString& name : std::as_const(names)) {
            const QString path = cacheDir + QLatin1Char('/') + name;
            if (!QFileInfo(path).isFile() || !isUsableCachedCopy(path) || isItalicCandidate(name, path) != wantItalic)
                continue;
            // Returned before the weight words are compared, but a static match earlier in the
            // order still wins.
            if (isVariableFontFile(path))
                return {path, true};
            const QString lowerName = name.toLower();
            const bool fileBold = hasBoldWord(lowerName);
            const bool fileLight = hasLightWord(lowerName);
            // A heavy or light request needs a word of the same kind in the file name, and a
            // request with neither refuses files with either. Other style words are not compared.
            if ((wantBold && !fileBold) || (wantLight && !fileLight)
                || (!wantBold && !wantLight && (fileBold || fileLight)))
                continue;
            return {path, false};
        }
    }

    // The library is optional. Its styles are tried by exact name first, then by the style
    // appearing anywhere in the path, and finally the family's own file is accepted if it is
    // variable.
    if (library) {
        const int row = library->findFontByFamily(family);
        if (row >= 0) {
            if (const auto files = library->familyFiles(row)) {
                auto pathOf = [](const MatcherLibrary::StyleFile& style) {
                    return style.localPath.isEmpty() ? style.filePath : style.localPath;
                };
                for (const auto& style : files->styles) {
                    const QString path = pathOf(style);
                    if (style.styleName.compare(subfamily, Qt::CaseInsensitive) == 0 && isUsableCachedCopy(path))
                        return {path, style.isVariable};
                }
                for (const auto& style : files->styles) {
                    const QString path = pathOf(style);
                    if (path.toLower().contains(lowerSub) && isUsableCachedCopy(path))
                        return {path, style.isVariable};
                }
                const QString path = files->localPath.isEmpty() ? files->filePath : files->localPath;
                if (isUsableCachedCopy(path) && isVariableFontFile(path))
                    return {path, true};
            }
        }
    }
    return {};
}

}  // namespace Kernova::Matcher
