/*
 * Works out which font a specimen request means and where its file lies on disk.
 * identifySpecimenFont builds a record from the query and its catalogue row, with separate rules
 * for an empty path, a web address, an existing file and a path that is gone.
 * findLocalSpecimenFile then takes that record and tries the request path, the record's own path
 * and the Google Fonts cache, refreshing the record's size, time and colour flag for a file found
 * by searching the cache. The search also deletes cached files that are too small or have the
 * wrong slant, but only ones directly in the cache folder.
 */
#include "render/SpecimenFontResolver.h"

#include "db/FontDatabase.h"
#include "fontfile/StyleClassWords.h"
#include "render/FaceFile.h"
#include "fontfile/ByteReader.h"
#include "fontfile/FontFileStream.h"
#include "fontfile/SfntFace.h"
#include "fontfile/SfntTables.h"
#include "google/GoogleEndpoints.h"
#include "render/SpecimenProbes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QUrl>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace Kernova {

namespace {

// A cached file below this size counts as a broken download: 7999 bytes is refused, 8000 is
// accepted.
constexpr qint64 kMinCachedFontBytes = 8000;

bool isWebAddress(const QString& s)
{
    return s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool isPlainHttp(const QString& s)
{
    return s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

bool existsAsFile(const QString& path)
{
    // A path may name a face inside a collection, so the test is made on the file part that
    // faceKeyFile returns.
    return !path.isEmpty() && QFileInfo(faceKeyFile(path)).isFile();
}


bool sameIgnoringCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool startsWithIgnoringCase(const QString& a, const QString& b)
{
    return a.startsWith(b, Qt::CaseInsensitive);
}

// The name cut before its first "[" (not at the start) and without spaces,
// "-" and "_".
QString familyCore(QString name, bool cutBracket)
{
    if (cutBracket) {
        // "Open Sans[wdth,wght]" becomes "OpenSans". A bracket at position 0 is left in, since
        // cutting there would leave nothing to compare.
        const qsizetype bracket = name.indexOf(QLatin1Char('['));
        if (bracket > 0)
            name.truncate(bracket);
    }
    name.remove(QLatin1Char(' '));
    name.remove(QLatin1Char('-'));
    name.remove(QLatin1Char('_'));
    return name;
}

// Matches when either name begins with the other, ignoring case, first as written and then in
// compact form. "OpenSans[wdth,wght]" and "Open Sans" fail the first test, but both become
// "OpenSans" in the second. A request without a family fits any row.
bool sameGoogleFamily(const QString& requestFamily, const QString& rowFamily)
{
    if (requestFamily.isEmpty() || sameIgnoringCase(requestFamily, rowFamily)
        || startsWithIgnoringCase(requestFamily, rowFamily) || startsWithIgnoringCase(rowFamily, requestFamily))
        return true;
    const QString a = familyCore(requestFamily, true), b = familyCore(rowFamily, false);
    return !a.isEmpty() && !b.isEmpty()
           && (sameIgnoringCase(a, b) || startsWithIgnoringCase(a, b) || startsWithIgnoringCase(b, a));
}

QString urlFileName(const QString& address)
{
    // Only the path of the address counts, with its percent signs decoded:
    // "fonts/Open%20Sans.ttf?v=2" gives "Open Sans.ttf".
    return QFileInfo(QUrl(address).path(QUrl::FullyDecoded)).fileName();
}

bool namesItalic(const QString& s)
{
    return s.contains(QLatin1String("italic"), Qt::CaseInsensitive)
           || s.contains(QLatin1String("oblique"), Qt::CaseInsensitive);
}

// Copies how the row's font looks and leaves family, style, paths and download state to the
// caller. An address already in the record is kept, because it is the one that was asked for.
void takeRowLook(SpecimenFontRecord& font, const SpecimenFontRow& row)
{
    font.casing = row.casing;
    font.isColor = row.isColor;
    font.axisValues = row.axisValues;
    font.isVariable = row.isVariable;
    font.styles = row.styles;
    font.remoteUrl = font.remoteUrl.isEmpty() ? row.remoteUrl : font.remoteUrl;
}

}  // namespace

// Swaps each unsafe character for one "_", so "A/B: C" becomes "A_B_ C". Names of cached fonts and
// prerendered pictures are built with it, so a change here would stop existing files from being
// found.
QString sanitizeFileName(const QString& name)
{
    static const QString unsafe = QStringLiteral("\\/:*?\"<>|");
    QString s = name.trimmed();
    for (QChar& c : s)
        if (unsafe.contains(c))
            c = QLatin1Char('_');
    return s;
}

bool removeCachedFontFile(const QString& path, const QString& cacheFolder)
{
    // A link is refused outright, so neither it nor its target is removed.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    const QString folder = QFileInfo(cacheFolder).canonicalFilePath();
    const QString parent = QFileInfo(info.canonicalFilePath()).absolutePath();
    // Both sides are canonical paths, so a cache folder reached through a link still compares
    // equal. A file in a subfolder or elsewhere is left alone, as is everything when the folder
    // does not exist.
    if (folder.isEmpty() || parent != folder)
        return false;
    return QFile::remove(path);
}

namespace {

bool isInsideFolder(const QString& path, const QString& folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile = QFileInfo(path).canonicalFilePath();
    // True only for a file directly in the folder. A file or folder that does not exist has an
    // empty canonical path and gives false.
    return !canonicalFolder.isEmpty() && !canonicalFile.isEmpty()
        && QFileInfo(canonicalFile).absolutePath() == canonicalFolder;
}

}  // namespace

// This test can delete: a file that is too small is removed when it lies in the cache folder, so
// that a new download can take its place. Outside that folder it is refused but kept.
bool acceptCachedFontFile(const QString& path, const QString& cacheFolder)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    if (info.size() >= kMinCachedFontBytes)
        return true;
    removeCachedFontFile(path, cacheFolder);
    return false;
}

bool fileHasColorTables(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Only the table directory is read, through the file's descriptor.
    const auto opened = openFontFile(QFile::encodeName(path).toStdString(), 12);
    if (!opened)
        return false;
    const auto face = openSfntFace(opened->file, opened->size);
    // A face inside a collection is answered with false, without looking at its tables.
    if (!face || face->inCollection || face->tables.empty())
        return false;
    // One of these tables is enough. Tags are four bytes long, hence the space at the end of "SVG
    // ".
    static const uint32_t colourTags[] = {makeTag("CBDT"), makeTag("CBLC"), makeTag("COLR"),
                                          makeTag("CPAL"), makeTag("SVG "), makeTag("sbix")};
    for (uint32_t t : colourTags)
        if (face->has(t))
            return true;
    return false;
}

QString specimenStorageFolder()
{
    return QString::fromStdString(FontDatabase::getDataDirectory());
}

QString googleFontsCacheFolder()
{
    return specimenStorageFolder() + QStringLiteral("/GoogleFontsCache");
}

// Type, size, time and first bytes all come from one open descriptor, so they describe the same
// file even if the path is replaced meanwhile. O_NONBLOCK keeps the open from hanging on a pipe
// that nobody writes to.
FontFileHead readFontFileHead(const QString& path)
{
    FontFileHead file;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A file that cannot be read is still a file, though not a font.
        struct stat st {};
        file.isFile = ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode);
        return file;
    }
    unsigned char head[4] = {};
    struct stat st {};
    file.isFile = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Only a regular file is read, and one shorter than four bytes keeps its size and time but
    // does not count as a font.
    const bool read = file.isFile && ::read(fd, head, sizeof head) == sizeof head;
    ::close(fd);
    if (file.isFile) {
        file.size = int64_t(st.st_size);
        // Milliseconds, the unit the QFileInfo branches below use too: 12 s and 345678901 ns give
        // 12345.
        file.lastWriteTime = int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    }
    if (!read)
        return file;
    // Put together byte by byte with the first one highest, so the result does not depend on the
    // machine's byte order.
    const uint32_t tag = uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
    for (const char* known : {"OTTO", "true", "typ1", "ttcf", "wOFF", "wOF2", "%!PS", "%!Fo"})
        if (std::memcmp(head, known, 4) == 0)
            file.startsLikeAFont = true;
    file.startsLikeAFont = file.startsLikeAFont || tag == 0x00010000u || tag == 0x00000100u
                           || (head[0] == 0x80 && head[1] == 0x01);
    return file;
}

bool startsLikeAFontFile(const QString& path)
{
    return readFontFileHead(path).startsLikeAFont;
}

// Returns nothing when the request cannot be tied to a font. The query's row is a hint: when a
// path is given, the row's data is used only after its family or path has been found to fit.
std::optional<SpecimenFontRecord> identifySpecimenFont(const SpecimenQuery& query, const SpecimenCatalog* catalog)
{
    SpecimenFontRow row;
    const bool hasRow = catalog && query.rowValid && query.row >= 0 && catalog->specimenRowSnapshot(query.row, row);
    const QString& P = query.path;
    SpecimenFontRecord font;
    font.hasRow = hasRow;

    if (P.isEmpty()) {
        if (hasRow) {
            // Overwrites only the part inherited from the row, so `hasRow` set above survives.
            static_cast<SpecimenFontRow&>(font) = row;
            return font;
        }
        // With neither path nor row, a family name is all there is to go on, and the font is taken
        // to be a Google one.
        if (!query.hasFam || query.fam.isEmpty())
            return std::nullopt;
        font.family = query.fam;
        font.style = query.style;
        font.isGoogle = true;
        return font;
    }

    if (isWebAddress(P)) {
        // Font files are fetched over https only, unless the settings point
        // the Google Fonts hosts at a plain-http mirror.
        if (isPlainHttp(P) && !Google::GoogleEndpoints::current().isAllowed(P))
            return std::nullopt;
        font.filePath = font.remoteUrl = P;
        font.isGoogle = true;
        // "Inter-Bold.ttf" gives "Inter-Bold", everything before the first dot. A family in the
        // query replaces it.
        font.family = urlFileName(P).section(QLatin1Char('.'), 0, 0);
        if (!query.fam.isEmpty())
            font.family = query.fam;
        if (!query.style.isEmpty())
            font.style = query.style;
        // A row of another family is ignored, so its style list, colour flag and files do not end
        // up on this font.
        if (hasRow && sameGoogleFamily(font.family, row.family)) {
            font.family = row.family;
            if (query.style.isEmpty())
                font.style = row.style;
            takeRowLook(font, row);
            if (existsAsFile(row.localPath)) {
                font.localPath = row.localPath;
            } else {
                for (const SpecimenStyleEntry& e : row.styles) {
                    // For a variable font the file of any style will do. Otherwise the style name
                    // must match, and the first existing file wins.
                    if (existsAsFile(e.localPath) && (row.isVariable || sameIgnoringCase(e.styleName, font.style))) {
                        font.localPath = e.localPath;
                        break;
                    }
                }
            }
            font.isDownloaded = !font.localPath.isEmpty();
        }
        return font;
    }

    // A collection's face ("<file>#N") is read from its file.
    if (const FontFileHead head = readFontFileHead(faceKeyFile(P)); head.isFile) {
        // A file that exists but does not begin like a font ends the search here; the row's styles
        // are not tried in its place.
        if (!head.startsLikeAFont)
            return std::nullopt;
        // Keeps the path as requested, including a "#N" for the face.
        font.filePath = font.localPath = P;
        font.isDownloaded = true;
        font.fileSize = head.size;
        font.lastWriteTime = head.lastWriteTime;
        font.family = QFileInfo(faceKeyFile(P)).baseName();
        if (!query.fam.isEmpty())
            font.family = query.fam;
        if (!query.style.isEmpty())
            font.style = query.style;
        if (hasRow) {
            const QString cleanP = QDir::cleanPath(P).toLower();
            QString rowFamilyCompact = row.family.toLower();
            rowFamilyCompact.remove(QLatin1Char(' '));
            // The row fits if either of its paths equals the request, if the family names agree,
            // or if the path contains the compact family: "Open Sans" becomes "opensans" and is
            // found in "/fonts/opensans-bold.ttf". A fitting row then replaces the query's family
            // and also its style, unlike in the web branch above.
            const bool same = QDir::cleanPath(row.filePath).toLower() == cleanP
                              || (!row.localPath.isEmpty() && QDir::cleanPath(row.localPath).toLower() == cleanP)
                              || sameIgnoringCase(font.family, row.family)
                              || (!row.family.isEmpty() && startsWithIgnoringCase(font.family, row.family))
                              || (!rowFamilyCompact.isEmpty() && cleanP.contains(rowFamilyCompact));
            if (same) {
                font.family = row.family;
                font.style = row.style;
                font.isGoogle = row.isGoogle;
                takeRowLook(font, row);
            }
        }
        return font;
    }

    // The path is neither an address nor an existing file, so only the row can still lead to one.
    if (!hasRow)
        return std::nullopt;
    QString b = QFileInfo(P).baseName().toLower(), f = row.family.toLower();
    b.remove(QLatin1Char(' '));
    f.remove(QLatin1Char(' '));
    // The missing file's name has to resemble the row's family: "OpenSans-Bold.ttf" gives
    // "opensans-bold", which contains "opensans".
    if (b.isEmpty() || f.isEmpty() || !(f.contains(b) || b.contains(f)))
        return std::nullopt;
    for (const SpecimenStyleEntry& e : row.styles) {
        const QString file = e.localPath.isEmpty() ? e.filePath : e.localPath;
        if (!existsAsFile(file))
            continue;
        const QFileInfo info(faceKeyFile(file));
        // The first style in the row's order whose file exists stands in for the missing path. The
        // record takes that style's name, so name and file agree.
        font.filePath = font.localPath = file;
        font.fileSize = info.size();
        font.lastWriteTime = info.lastModified().toMSecsSinceEpoch();
        font.family = row.family;
        font.style = e.styleName;
        font.isGoogle = row.isGoogle;
        takeRowLook(font, row);
        return font;
    }
    return std::nullopt;
}

QString findLocalSpecimenFile(SpecimenFontRecord& font, const QString& requestPath, const QString& cacheFolder)
{
    return findLocalSpecimenFile(font, requestPath, [&cacheFolder] { return cacheFolder; });
}

// The folder is passed as a function so that it is worked out only when needed, and once at most:
// an installed font that is not from Google returns before it is called. The found path is the
// return value and is not written to font.localPath.
QString findLocalSpecimenFile(SpecimenFontRecord& font, const QString& requestPath,
                              const std::function<QString()>& cacheFolder)
{
    // An empty optional means "not asked yet", which an empty folder name could not be told apart
    // from.
    std::optional<QString> folder;
    auto cache = [&]() -> const QString& {
        if (!folder)
            folder = cacheFolder();
        return *folder;
    };
    QString L = font.localPath;
    auto take = [&](const QString& c) {
        L = c;
        // The record may describe another file until now, so colour, size and time are read afresh
        // from the one chosen.
        font.isColor = fileHasColorTables(c);
        const QFileInfo info(c);
        font.fileSize = info.size();
        font.lastWriteTime = info.lastModified().toMSecsSinceEpoch();
    };
    bool found = false;  // L was just found to be a file
    // An existing file named in the request goes before the record's own path.
    if (!requestPath.isEmpty() && !isWebAddress(requestPath) && existsAsFile(requestPath)) {
        L = requestPath;
        found = true;
    }
    // Only a download in the cache folder can be a broken one: an installed
    // font outside it is the font, however small (many Noto fonts of one
    // historic script are a few kilobytes).
    if (!L.isEmpty() && font.isGoogle && isInsideFolder(L, cache())) {
        const QString& D = cache();
        if (!acceptCachedFontFile(L, D)) {
            // A broken download is forgotten, so the search goes on with the other names below.
            L.clear();
            found = false;
        } else if (font.isColor) {
            // A colour flag that is set is checked against the file itself; one that is not set
            // stays so on this path.
            font.isColor = fileHasColorTables(L);
        }
    }
    if (found || existsAsFile(L))
        return L;
    L.clear();
    if (font.family.isEmpty())
        return {};
    const QString& D = cache();

    const QString S = font.style.isEmpty() ? QStringLiteral("Regular") : font.style;
    // Read from the style as given, so an empty style asks for an upright font.
    const bool wantItalic = namesItalic(font.style);
    const QString F = sanitizeFileName(font.family);
    const QString G = QString(F).remove(QLatin1Char(' '));
    const QString sanitizedStyle = sanitizeFileName(S);

    // "Open Sans" in "Bold Italic" is tried as "Open Sans-Bold Italic.ttf" and then as
    // "OpenSans-BoldItalic.ttf". The order of the list matters, as the first accepted file with
    // the right slant is used.
    std::vector<QString> candidates = {D + QLatin1Char('/') + F + QLatin1Char('-') + sanitizedStyle + QStringLiteral(".ttf"),
                                       D + QLatin1Char('/') + G + QLatin1Char('-')
                                           + QString(sanitizedStyle).remove(QLatin1Char(' ')) + QStringLiteral(".ttf")};
    if (isWebAddress(requestPath)) {
        if (const QString name = urlFileName(requestPath); !name.isEmpty())
            candidates.push_back(D + QLatin1Char('/') + name);
    }
    if (sameIgnoringCase(S, QStringLiteral("Regular")))
        candidates.push_back(D + QLatin1Char('/') + F + QStringLiteral(".ttf"));
    // The last candidate is named by a hash of the address, so it depends on the exact address and
    // not on family or style.
    const QString address = font.remoteUrl.isEmpty() ? font.filePath : font.remoteUrl;
    candidates.push_back(D + QLatin1Char('/')
                         + QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Md5).toHex())
                         + QStringLiteral(".ttf"));

    for (const QString& c : candidates) {
        if (!acceptCachedFontFile(c, D))
            continue;
        // A name that says nothing about the slant is not trusted: the file itself is asked as
        // well.
        const bool italic = namesItalic(c) || isItalicFontFile(c);
        if (italic == wantItalic) {
            take(c);
            return L;
        }
        // An upright name holding an italic font: a wrong download.
        if (!wantItalic && italic && !namesItalic(c))
            removeCachedFontFile(c, D);
    }

    const QDir dir(D);
    if (!dir.exists())
        return {};
    // Reached only when no exact name fitted. The listing is sorted by name, so the choice among
    // several fitting files is the same each time.
    const QStringList patterns = {F + QStringLiteral("-*.ttf"), F + QStringLiteral("-*.otf"), G + QStringLiteral("-*.ttf"),
                                  G + QStringLiteral("-*.otf"), F + QStringLiteral("*.ttf"),  G + QStringLiteral("*.ttf")};
    const QString lowerStyle = font.style.toLower();
    const std::string styleText = lowerStyle.toStdString();
    const bool heavyRequest =
        StyleWords::holdsAny(styleText, StyleWords::kHeavyCut) || lowerStyle.contains(QLatin1String("extra"));
    const bool lightRequest = StyleWords::holdsAny(styleText, StyleWords::kLightCut);
    for (const QString& e : dir.entryList(patterns, QDir::Files, QDir::Name)) {
        const QString path = D + QLatin1Char('/') + e;
        if (!QFileInfo::exists(path) || !acceptCachedFontFile(path, D))
            continue;
        const bool italic = namesItalic(e) || isItalicFontFile(path);
        if (italic != wantItalic) {
            if (!wantItalic && italic && !namesItalic(e))
                removeCachedFontFile(path, D);
            continue;
        }
        // A variable font is taken before the weight test, because its file name need not carry
        // the weight asked for.
        if (hasFvarTable(path)) {
            take(path);
            return L;
        }
        const QString name = e.toLower();
        const std::string nameText = name.toStdString();
        const bool heavy = StyleWords::holdsAny(nameText, StyleWords::kHeavyCut);
        const bool light = StyleWords::holdsAny(nameText, StyleWords::kLightCut);
        // A weight word in the request must be matched by one in the file name: a style with a
        // light word passes over a file whose name has none.
        if ((heavyRequest && !heavy) || (lightRequest && !light))
            continue;
        take(path);
        return L;
    }
    // Micro subsets and downloads are the provider's next step.
    return {};
}

QString prerenderedSpecimenKey(const QString& family, int height, const QColor& colour)
{
    // "Open Sans" at height 48 gives "gspec:open sans:48" in the default colour and "gspec:open
    // sans:48:#ff0000" in red.
    QString key = QStringLiteral("gspec:") + sanitizeFileName(family).toLower() + QLatin1Char(':')
                  + QString::number(height);
    if (colour.name() != kDefaultSpecimenColour.name())
        key += QLatin1Char(':') + colour.name();
    return key;
}

// Gives a null image when the picture is missing or cannot be read, so the caller has to test for
// that.
QImage loadPrerenderedSpecimen(const QString& storageFolder, const QString& family, const QColor& colour)
{
    const QString file =
        storageFolder + QStringLiteral("/Specimens/google/") + sanitizeFileName(family).toLower() + QStringLiteral(".png");
    if (!QFileInfo::exists(file))
        return {};
    QImage image(file);
    if (image.isNull())
        return {};
    if (colour.name() != kDefaultSpecimenColour.name()) {
        // The recolouring needs an alpha channel, which the loaded picture may lack.
        if (image.format() != QImage::Format_ARGB32_Premultiplied)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        // SourceIn keeps the picture's alpha and replaces its colour, so the soft edges of the
        // letters stay: a pixel covered by half is still covered by half in an opaque new colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), colour);
    }
    return image;
}

}  // namespace Kernova
