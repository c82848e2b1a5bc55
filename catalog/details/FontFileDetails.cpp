/*
 * Fills a map with what a font file says about itself and words some of the values as text.
 * addFileDetails reads the file twice, first through the general parser for names, licence and
 * flags, then directly from the head and maxp tables, so a file the parser rejects can still yield
 * its em size and glyph count. The map may arrive with values from elsewhere: some keys are
 * replaced only when the file has something to offer, others are overwritten even with an empty
 * string.
 */
#include "catalog/details/FontFileDetails.h"

#include "fontfile/FontFileParser.h"
#include "fontfile/FontInfo.h"
#include "fontfile/LicenseClassifier.h"
#include "fontfile/SfntTables.h"

namespace Kernova {

QString embeddingPermissionText(int fsType)
{
    QString text;
    // The bits are tested from the most to the least permissive, so a value with several of them
    // gets the mildest wording: 0x000C reads as editable, 0x0006 as preview and print.
    if (fsType & 0x0008)
        text = QStringLiteral("Editable Embedding (May be embedded in documents and edited with application)");
    else if (fsType & 0x0004)
        text = QStringLiteral("Preview & Print Embedding (May be embedded in documents for read-only view and print)");
    else if (fsType & 0x0002)
        text = QStringLiteral(
            "Restricted License Embedding (Cannot be modified or embedded without express permission)");
    else
        text = QStringLiteral("Installable Embedding (No embedding restrictions; font may be embedded into documents)");
    // These two bits are independent of the level above and add to it: 0x0108 gives the editable
    // text followed by "No Subsetting".
    if (fsType & 0x0100)
        text += QString::fromUtf8(" \u2022 No Subsetting");
    if (fsType & 0x0200)
        text += QString::fromUtf8(" \u2022 Bitmap Embedding Only");
    return text;
}

QString licenseCategoryTitle(const QString& category)
{
    return QString::fromLatin1(licenseBadgeText(category.toStdString(), false, false).detailTitle);
}

QString kilobyteText(qint64 bytes)
{
    // There is no byte unit here, so 1 to 511 bytes read "0 KB" and 512 is the first size to give
    // "1 KB". Negative sizes also give 0.
    return QStringLiteral("%1 KB").arg(bytes > 0 ? (bytes + 512) / 1024 : 0);
}

namespace {

// Zero means that the value could not be read, and addFileDetails tests for it.
struct FaceMetrics {
    int unitsPerEm = 0;
    int glyphCount = 0;
};

FaceMetrics readFaceMetrics(const QString& path)
{
    FaceMetrics m;
    const auto font = openStreamedFontFile(path.toStdString());
    if (!font)
        return m;
    if (const auto head = font->readTable(makeTag("head")))
        if (const auto view = HeadTable::from(ByteReader(*head)))
            m.unitsPerEm = view->unitsPerEm();
    // Read independently of head, so a font with a missing or broken head table still gets its
    // glyph count.
    if (const auto maxp = font->readTable(makeTag("maxp")))
        if (const auto view = MaxpTable::from(ByteReader(*maxp)))
            m.glyphCount = view->numGlyphs();
    return m;
}

}  // namespace

int faceGlyphCount(const QString& path)
{
    return readFaceMetrics(path).glyphCount;
}

void addFileDetails(QVariantMap& d, const QString& path)
{
    const auto s = [](const std::string& t) { return QString::fromStdString(t); };
    // Used for keys where an earlier value in the map is better than an empty one from the file.
    const auto putIfNotEmpty = [&d](const char* key, const QString& value) {
        if (!value.isEmpty())
            d.insert(QLatin1String(key), value);
    };
    FontInfo info;
    if (parseFontFile(path.toStdString(), info)) {
        putIfNotEmpty("family", s(info.familyName));
        putIfNotEmpty("subfamily", s(info.styleName));
        QString fullName = s(info.fullName);
        // Built from the map and not from info, so names that were there before fill in for those
        // the file lacks. Both names must therefore be stored first; "Lato" and "Bold" give "Lato
        // Bold".
        if (fullName.isEmpty())
            fullName = d.value(QStringLiteral("family")).toString() + QLatin1Char(' ')
                     + d.value(QStringLiteral("subfamily")).toString();
        d.insert(QStringLiteral("fullName"), fullName);
        d.insert(QStringLiteral("postscriptName"), info.postscriptName.empty() ? fullName : s(info.postscriptName));
        d.insert(QStringLiteral("preferredFamily"), s(info.preferredFamily));
        d.insert(QStringLiteral("preferredSubfamily"), s(info.preferredSubfamily));
        d.insert(QStringLiteral("uniqueId"), s(info.uniqueId));
        putIfNotEmpty("version", s(info.version));
        d.insert(QStringLiteral("copyright"), s(info.copyright));
        d.insert(QStringLiteral("trademark"), s(info.trademark));
        putIfNotEmpty("designer", s(info.designer));
        d.insert(QStringLiteral("designerUrl"), s(info.designerUrl));
        putIfNotEmpty("foundry", s(info.foundry));
        d.insert(QStringLiteral("vendorUrl"), s(info.vendorUrl));
        d.insert(QStringLiteral("description"), s(info.description));
        putIfNotEmpty("license", s(info.license));
        d.insert(QStringLiteral("licenseUrl"), s(info.licenseUrl));
        d.insert(QStringLiteral("licenseCategory"), s(info.licenseCategory));
        d.insert(QStringLiteral("fsType"), int(info.fsType));
        // A size of 0 means unknown here and leaves both size entries as they were.
        if (info.fileSize != 0) {
            d.insert(QStringLiteral("fileSize"), qint64(info.fileSize));
            d.insert(QStringLiteral("fileSizeFormatted"), kilobyteText(info.fileSize));
        }
        putIfNotEmpty("format", s(info.format));
        if (info.glyphCount != 0)
            d.insert(QStringLiteral("glyphCount"), int(info.glyphCount));
        // The flags are only ever raised: a file that is not variable or coloured leaves a true
        // value from before in place.
        if (info.isVariable)
            d.insert(QStringLiteral("isVariable"), true);
        if (info.isColor)
            d.insert(QStringLiteral("isColor"), true);
    }
    // A default for files without a readable head table; it also replaces any em size the map held
    // before.
    d.insert(QStringLiteral("unitsPerEm"), 1000);
    const FaceMetrics m = readFaceMetrics(path);
    if (m.unitsPerEm != 0)
        d.insert(QStringLiteral("unitsPerEm"), m.unitsPerEm);
    // The maxp count only fills a gap. A missing key reads as 0, so it is treated like a count of
    // zero.
    if (d.value(QStringLiteral("glyphCount")).toInt() <= 0 && m.glyphCount > 0)
        d.insert(QStringLiteral("glyphCount"), m.glyphCount);
}

}  // namespace Kernova
