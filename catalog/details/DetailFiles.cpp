/*
 * Chooses the file on disk that stands for a font row and the face inside it, and decides the
 * row's emoji flag and preview text. Both file resolvers try candidates in a fixed order and
 * return the first that exists, or an empty string. resolveDetailFile is steered by a bit set from
 * its caller, resolveGlyphFile by whether the row is a Google one. No state is kept between calls,
 * but the answers follow what is on disk at that moment.
 */
#include "catalog/details/DetailFiles.h"

#include "catalog/model/FaceFiles.h"
#include "fontfile/FontFaces.h"
#include "render/EmojiFonts.h"

#include <QFileInfo>
#include <QUrl>

namespace Kernova {

namespace {

// The test runs on what faceFilePath makes of the path, while the callers pass on the path as they
// got it, so a face key stays intact for later use.
bool usable(const QString& path)
{
    return !path.isEmpty() && QFileInfo(faceFilePath(path)).isFile();
}

}  // namespace

uint32_t rowFaceIndex(const QString& path, const QString& family, const QString& style)
{
    // A row keyed by its face names it.
    if (const uint32_t keyed = faceIndexOf(path); keyed != 0)
        return keyed;
    // An index of 0 cannot be told from a path without a key, so both go on to the collection test
    // and, for a collection, to the search by name.
    const std::string file = path.toStdString();
    if (path.isEmpty() || detectSfntFlavor(file) != SfntCollection)
        return 0;
    const TtcHeader header = readTtcFaceOffsets(file);
    const QString wantedFamily = family.trimmed();
    const QString wantedStyle = style.trimmed();
    int familyMatch = -1;
    for (uint32_t i = 0; i < header.offsets.size(); ++i) {
        const FontFaceNames names = readFaceNames(file, header.offsets[i]);
        const QString faceFamily = QString::fromStdU16String(names.familyName);
        if (faceFamily.compare(wantedFamily, Qt::CaseInsensitive) != 0)
            continue;
        if (wantedStyle.isEmpty()
            || QString::fromStdU16String(names.styleName).compare(wantedStyle, Qt::CaseInsensitive) == 0)
            return i;
        // Only the first face of the family is remembered while the search goes on for the style.
        // If faces 2 and 3 have the family but neither has the wanted style, the result is 2.
        if (familyMatch < 0)
            familyMatch = static_cast<int>(i);
    }
    return familyMatch < 0 ? 0 : static_cast<uint32_t>(familyMatch);
}

bool isWebAddress(const QString& path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString resolveDetailFile(const DetailRowFiles& row, const QString& customPath, unsigned steps, bool withNames,
                          const LocalFontResolver& resolve)
{
    // A step whose bit is missing is skipped without touching the disk: CustomPath | RowPath is 2
    // + 16 = 18 and leaves out the local path and the resolver.
    if ((steps & CustomPath) && usable(customPath))
        return customPath;
    if ((steps & LocalPath) && usable(row.localPath))
        return row.localPath;
    if ((steps & Resolver) && resolve) {
        const QString found = resolve(row.filePath, row.remoteUrl, withNames ? row.family : QString(),
                                      withNames ? row.style : QString());
        if (usable(found))
            return found;
    }
    // A row's file path may be a download address, which must not be tested as a file name.
    if ((steps & RowPath) && !isWebAddress(row.filePath) && usable(row.filePath))
        return row.filePath;
    return {};
}

QString resolveGlyphFile(const DetailRowFiles* row, const QString& customPath, const LocalFontResolver& resolve)
{
    QString path = customPath;
    // A web address is cleared here so that the row's own files are tried instead; customPath
    // itself stays unchanged for the resolver call further down.
    if (customPath.startsWith(QLatin1String("file:///")))
        path = QUrl(customPath).toLocalFile();
    else if (isWebAddress(customPath))
        path.clear();
    if (!usable(path) && row) {
        // The lambda holds path by reference, so each call tests the candidate assigned last.
        const auto missing = [&path] { return !usable(path); };
        if (row->isGoogle) {
            path = row->localPath;
            if (missing() && resolve)
                path = resolve(row->filePath, row->remoteUrl, row->family, row->style);
            // The second attempt looks up customPath, with the row's family and style but no
            // remote URL.
            if (missing() && resolve)
                path = resolve(customPath, QString(), row->family, row->style);
            if (missing() && !isWebAddress(row->filePath))
                path = row->filePath;
        } else {
            path = row->localPath;
            if (missing())
                path = row->filePath;
        }
    }
    // The last candidate was assigned without a test, so it is checked here before it is returned.
    return usable(path) ? path : QString();
}

bool glyphEmojiVerdict(const DetailRowFiles* row, const QString& resolvedPath)
{
    if (row && isEmojiFont(row->family, resolvedPath, row->primaryScript))
        return true;
    // Reached without a row or when the row's own names gave no match. The file name up to its
    // first dot then serves as the family.
    if (!resolvedPath.isEmpty())
        return isEmojiFont(QFileInfo(resolvedPath).baseName(), resolvedPath, QString());
    return false;
}

QString detailPreviewText(const QString& family, const QString& primaryScript, const QString& nativeSampleText,
                          bool nativeScriptPreviewEnabled, bool customPreviewTextSet,
                          const QString& catalogPreviewText)
{
    if (family.contains(QLatin1String("Znamenny")) || primaryScript == QLatin1String("znamenny")) {
        if (!nativeSampleText.isEmpty())
            return nativeSampleText;
        // These code points lie above U+FFFF, so they are kept as char32_t; fromUcs4 turns each
        // pair into four UTF-16 units.
        static const char32_t pairs[][2] = {{0x1CF50, 0x1CF00}, {0x1CF51, 0x1CF01}, {0x1CF52, 0x1CF02},
                                            {0x1CF55, 0x1CF05}, {0x1CF60, 0x1CF10}, {0x1CF65, 0x1CF15},
                                            {0x1CF70, 0x1CF20}, {0x1CF80, 0x1CF30}};
        QStringList parts;
        for (const auto& p : pairs)
            parts << QString::fromUcs4(p, 2);
        return parts.join(QStringLiteral("  "));
    }
    // This rule ignores both preview settings. A symbol sample holding U+2190 or U+2460 is not
    // dropped but passes to the next rule, where the settings decide.
    if (primaryScript == QLatin1String("symbol") && !nativeSampleText.isEmpty()
        && !nativeSampleText.contains(QChar(0x2190)) && !nativeSampleText.contains(QChar(0x2460)))
        return nativeSampleText;
    if (nativeScriptPreviewEnabled && !customPreviewTextSet && primaryScript != QLatin1String("latin")
        && !nativeSampleText.isEmpty())
        return nativeSampleText;
    return catalogPreviewText;
}

}  // namespace Kernova
