/*
 * Turns catalogue paths and family names into comparable keys, and spreads family rows into one
 * row per style. Path keys pass through the platform's path rules, after trimming and, for tag
 * keys, after path cleaning. Flattening copies the family row for each style that passes the
 * filter, then overwrites the copy with that style's own values. The functions share no state,
 * though the filter may query the disk.
 */
#include "catalog/model/RowKeys.h"

#include "catalog/model/FaceFiles.h"

#include "platform/PathKey.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString platformKey(const QString& path)
{
    if constexpr (!Kernova::Platform::fileSystemFoldsCase()) {
        // Where letter case is kept, a key is its path without trailing
        // slashes (a root keeps its own), as Platform::pathKey makes it; most
        // paths have none, and their key shares the path's text.
        const qsizetype rootLength = (path.size() >= 3 && path.at(1) == QLatin1Char(':')) ? 3 : 1;
        // "/fonts//" is 8 long and is cut to 6, "C:/" stays at its root length 3, and an empty
        // path never enters the loop.
        qsizetype length = path.size();
        while (length > rootLength && path.at(length - 1) == QLatin1Char('/'))
            --length;
        return length == path.size() ? path : path.left(length);
    }
    // The view passed to pathKey borrows these bytes, so they need a name that outlives the call.
    const QByteArray utf8 = path.toUtf8();
    const std::string key = Kernova::Platform::pathKey(std::string_view(utf8.constData(), utf8.size()));
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

bool isWebAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool styleOnDisk(const FontStyleItem& style)
{
    // The local copy's path wins over filePath. A style with neither path counts as present, so it
    // isn't filtered out here.
    const QString path = style.localPath.isEmpty() ? style.filePath : style.localPath;
    return path.isEmpty() || QFileInfo::exists(faceFilePath(path));
}

bool stylePasses(const FontItem& row, const FontStyleItem& s, const CatalogFilterSnapshot& f)
{
    // Filter 5 also accepts a style of another class when its monospace flag is set: class 1 with
    // isMonospace passes.
    if (f.classification >= 0 && s.classification != f.classification && !(f.classification == 5 && s.isMonospace))
        return false;
    const std::pair<int, uint8_t> properties[] = {{f.weight, s.propWeight},
                                                   {f.width, s.propWidth},
                                                   {f.xHeight, s.propXHeight},
                                                   {f.contrast, s.propContrast},
                                                   {f.caseFilter, s.propCase}};
    for (const auto& [wanted, value] : properties) {
        // A negative wanted value means that property is not filtered.
        if (wanted >= 0 && value != wanted)
            return false;
    }
    if (f.monospace >= 0 && s.isMonospace != (f.monospace == 1))
        return false;
    if ((f.isVariable && !s.isVariable) || (f.isColor && !s.isColor))
        return false;
    // Format matters only when exactly one of the two flags is set; both or neither lets every
    // format through.
    if (f.isOtf != f.isTtf && s.format != QLatin1String(f.isOtf ? "OTF" : "TTF"))
        return false;
    if (f.minGlyphs > 0 && (s.glyphCount > 0 ? s.glyphCount : row.glyphCount) < f.minGlyphs)
        return false;
    // Comes last because it may touch the disk for each style; Google rows and styles skip it, as
    // their files need not be local.
    if (!row.isGoogle && !s.isGoogle && !styleOnDisk(s))
        return false;
    return true;
}

}  // namespace

QString pathIndexKey(const QString& path)
{
    return platformKey(path.trimmed());
}

std::string normalizedPathKey(const QString& path)
{
    if (path.isEmpty())
        return {};
    QString p = path.trimmed();
    // Cleaning merges repeated separators and resolves "..", which would alter an address, so a
    // URL leaves before it with its letter case kept.
    if (p.contains(QLatin1String("://")))
        return p.toStdString();
    p = QDir::cleanPath(p);
    const QByteArray utf8 = p.toUtf8();
    return Kernova::Platform::pathKey(std::string_view(utf8.constData(), utf8.size()));
}

QString normalizePathKeyNoTrailingSlash(const QString& path)
{
    QString key = platformKey(path.trimmed());
    // platformKey keeps a root's slash; this takes it off too, so "C:/" becomes "C:".
    while (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

QString rowFamilyKey(const QString& family)
{
    return family.trimmed().toLower();
}

QUrl fontUrlFromPath(const QString& path)
{
    if (isWebAddress(path))
        return QUrl(path, QUrl::TolerantMode);
    return QUrl::fromLocalFile(path);
}

QList<FontItem> flattenFamilyRows(const QList<FontItem>& rows, const CatalogFilterSnapshot& filter)
{
    QList<FontItem> out;
    reserveRows(out, rows.size() * 3);
    for (const FontItem& row : rows) {
        // A row without styles is kept without being tested, while a row whose styles all fail
        // disappears from the result.
        if (row.styles.isEmpty()) {
            out.append(row);
            continue;
        }
        for (const FontStyleItem& s : row.styles) {
            if (!stylePasses(row, s, filter))
                continue;
            // Fields not overwritten below keep the family's value.
            FontItem item = row;
            const QString name = s.styleName.trimmed();
            item.subfamily = name.isEmpty() ? internString(QStringLiteral("Regular")) : name;
            item.styleCount = 1;
            item.filePath = s.filePath;
            item.localPath = s.localPath;
            item.remoteUrl = s.remoteUrl;
            item.format = s.format;
            item.glyphCount = s.glyphCount > 0 ? s.glyphCount : row.glyphCount;
            item.isActivated = s.isActivated;
            item.isFavorite = s.isFavorite;
            item.isVariable = s.isVariable;
            item.isColor = s.isColor;
            item.isDownloaded = s.isDownloaded;
            item.isSystem = s.isSystem;
            item.isProtected = s.isProtected;
            item.classification = s.classification;
            item.propWeight = s.propWeight;
            item.propWidth = s.propWidth;
            item.propXHeight = s.propXHeight;
            item.propContrast = s.propContrast;
            item.propCase = s.propCase;
            item.isMonospace = s.isMonospace;
            item.fileSize = s.fileSize != 0 ? s.fileSize : row.fileSize;
            item.isGoogle = s.isGoogle || row.isGoogle;
            item.styles = {s};
            // The path and style name are hashed together so that styles sharing one file get
            // different input. The mask clears the top bit, keeping the id non-negative:
            // 0x80000001 becomes 1.
            item.familyId = static_cast<int32_t>(qHash(s.filePath + QLatin1Char('_') + s.styleName) & 0x7fffffffu);
            out.append(std::move(item));
        }
    }
    return out;
}
