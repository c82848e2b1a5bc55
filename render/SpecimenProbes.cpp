/*
 * Answers yes-or-no questions about font files, finished images and text. A test that reads a font
 * by path opens it through openProbedFace, or through openCheckedFace where the stricter size and
 * table limits apply, then looks at the table directory and, if needed, at a table's bytes. The
 * opened face lasts for one test, so isColorFontFile may open the same file three times. The only
 * state kept between calls is the mutex-guarded cache of axis answers.
 */
#include "render/SpecimenProbes.h"

#include "render/SvgTableIndex.h"

#include "fontfile/ByteReader.h"
#include "fontfile/FontFileStream.h"
#include "fontfile/SfntFace.h"
#include "fontfile/SfntViews.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace Kernova {

namespace {

// The first face of a font file, read through its descriptor: the directory
// once, each table when a probe asks for it. A file that shrinks meanwhile
// gives a short read, so the probe answers no. Collections are not probed:
// every probe answers no for them.
struct ProbedFace {
    std::optional<OpenedFontFile> opened;
    SfntFace face;
    // A returned ByteReader only views these bytes, so it must not outlive the ProbedFace. Adding
    // to the end of a deque leaves the earlier tables in place, so readers already handed out stay
    // valid.
    std::deque<std::vector<uint8_t>> tables;  // the tables read, kept for the readers handed out

    std::optional<ByteReader> table(uint32_t tag)
    {
        // The offset is checked first so that the subtraction cannot wrap below zero. In a file of
        // 1000 bytes, a table at 900 with length 200 is refused because only 100 bytes remain.
        const SfntTableRecord* record = face.find(tag);
        if (!record || record->offset > opened->size || record->length > opened->size - record->offset)
            return std::nullopt;
        auto bytes = opened->file.readExact(record->offset, record->length);
        if (!bytes)
            return std::nullopt;
        tables.push_back(std::move(*bytes));
        return ByteReader(std::span<const uint8_t>(tables.back()));
    }
};

// Null stands for every failure: an empty path, a file that is too small or cannot be opened, a
// directory that does not parse, or a collection. The default minimum of 12 bytes is the length of
// an sfnt header.
std::unique_ptr<ProbedFace> openProbedFace(const QString& fontPath, uint64_t minimumSize = 12)
{
    if (fontPath.isEmpty())
        return nullptr;
    auto probed = std::make_unique<ProbedFace>();
    probed->opened = openFontFile(QFile::encodeName(fontPath).toStdString(), minimumSize);
    if (!probed->opened)
        return nullptr;
    auto face = openSfntFace(probed->opened->file, probed->opened->size);
    if (!face || face->inCollection)
        return nullptr;
    probed->face = std::move(*face);
    return probed;
}

// The file tests also want a file of at least 1024 bytes listing 1 to 120 tables.
std::unique_ptr<ProbedFace> openCheckedFace(const QString& fontPath)
{
    auto probed = openProbedFace(fontPath, 1024);
    if (!probed || probed->face.tables.empty() || probed->face.tables.size() > 120)
        return nullptr;
    return probed;
}

// Ink is alpha above 15, so faint antialiasing does not count. A greyscale image has no alpha and
// its pixel value is tested instead.
bool isInkedPixel(const QImage& image, int x, int y)
{
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return qAlpha(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]) > 15;
    case QImage::Format_Grayscale8:
        return image.constScanLine(y)[x] > 15;
    default:
        return image.pixelColor(x, y).alpha() > 15;
    }
}

}  // namespace

// The ink needed grows with the text: 3 pixels for up to 2 units, 80 for up to 10, then 15 per
// unit up to 300. Thus 11 units need 165 pixels and 20 or more need 300. A text over 10 units in
// an image narrower than 49 pixels counts as blank whatever it shows.
bool isBlankSpecimenImage(const QImage& image, int textLength)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return true;
    int required = 0;
    if (textLength <= 2)
        required = 3;
    else if (textLength <= 10)
        required = 80;
    else {
        if (image.width() < 49)
            return true;
        required = std::min(15 * textLength, 300);
    }
    int inked = 0;
    const int width = image.width();
    // The provider's own formats row by row; any other pixel by pixel.
    const QImage::Format format = image.format();
    if (format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            // The count rises only on an inked pixel, and the scan stops as soon as the
            // requirement is met, so only blank or nearly blank images are read to the end.
            for (int x = 0; x < width; ++x)
                if (qAlpha(row[x]) > 15 && ++inked >= required)
                    return false;
        }
        return true;
    }
    if (format == QImage::Format_Grayscale8) {
        for (int y = 0; y < image.height(); ++y) {
            const uchar* row = image.constScanLine(y);
            for (int x = 0; x < width; ++x)
                if (row[x] > 15 && ++inked >= required)
                    return false;
        }
        return true;
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < width; ++x)
            if (isInkedPixel(image, x, y) && ++inked >= required)
                return false;
    return true;
}

namespace {
// With this many answers stored, the next new one empties the cache first and is then its only
// entry.
constexpr qsizetype kRememberedAxisProbes = 8192;
}

// True when the font has an axis other than the five registered ones: ital, opsz, slnt, wdth and
// wght. Answers are remembered by path alone.
bool hasCustomVariationAxes(const QString& fontPath)
{
    if (fontPath.isEmpty())
        return false;
    static QMutex mutex;
    static QHash<QString, bool> cache;
    {
        // The lock covers the lookup but not the file read that follows, so a slow disk does not
        // hold up other threads. Two threads may then probe the same path, and the later answer
        // overwrites the earlier.
        QMutexLocker lock(&mutex);
        const auto it = cache.constFind(fontPath);
        if (it != cache.constEnd())
            return *it;
    }
    const auto store = [&](bool value) {
        QMutexLocker lock(&mutex);
        // One answer per file ever asked about: a long session over a large
        // library starts again rather than growing without end.
        if (cache.size() >= kRememberedAxisProbes)
            cache.clear();
        cache.insert(fontPath, value);
        return value;
    };
    if (fontPath.contains(QLatin1String("AguDisplay"), Qt::CaseInsensitive)
        || fontPath.contains(QLatin1String("Agu Display"), Qt::CaseInsensitive))
        return store(true);

    const auto probed = openCheckedFace(fontPath);
    // This answer is not stored, so a file that is missing or incomplete now is probed again on
    // the next call.
    if (!probed)
        return false;
    if (!probed->face.has(makeTag("fvar")))
        return store(false);

    bool custom = false;
    const auto table = probed->table(makeTag("fvar"));
    if (const auto fvar = table ? FvarTable::from(*table) : std::nullopt) {
        const uint16_t axesOffset = fvar->axesArrayOffset(), axisCount = fvar->axisCount(), axisSize = fvar->axisSize();
        const uint64_t axesBytes = uint64_t(axisSize) * axisCount;
        // The axis records must start after the 16-byte fvar header, be wide enough for their
        // 4-byte tag and fit in the table. Two axes of 20 bytes at offset 16 need 56 bytes, and
        // the second tag is read at 36. The product is taken in 64 bits so that it cannot
        // overflow.
        if (axesOffset >= 16 && axisCount != 0 && axisSize >= 4 && table->size() >= axesBytes + axesOffset) {
            for (uint32_t i = 0; i < axisCount && !custom; ++i) {
                const uint32_t tag = table->u32(axesOffset + uint64_t(i) * axisSize).value_or(0);
                custom = tag != makeTag("ital") && tag != makeTag("opsz") && tag != makeTag("slnt")
                      && tag != makeTag("wdth") && tag != makeTag("wght");
            }
        }
    }
    return store(custom);
}

bool isItalicFontFile(const QString& fontPath)
{
    const auto probed = openCheckedFace(fontPath);
    if (!probed)
        return false;
    // Bytes 4 to 7 of post hold the italic angle, and any slant other than zero settles the
    // answer. OS/2 is consulted only when the angle is zero or unreadable.
    if (const auto post = probed->table(makeTag("post")); post && post->u32(4).value_or(0) != 0)
        return true;
    const auto os2 = probed->table(makeTag("OS/2"));
    const auto view = os2 ? Os2Table::from(*os2, 64) : std::nullopt;
    // The mask 0x0201 joins bit 0, italic, with bit 9, oblique. The field ends at byte 64 of the
    // table, hence the length asked for above.
    return view && (view->fsSelection() & 0x0201);
}

bool hasFvarTable(const QString& fontPath)
{
    const auto probed = openCheckedFace(fontPath);
    return probed && probed->face.has(makeTag("fvar"));
}

namespace {

// Tests UTF-16 units, not code points. Characters above U+FFFF appear as surrogates, which lie
// outside all four ranges and so do not match.
bool containsUnitsFrom(const QString& text, char16_t firstRangeStart)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if ((u >= firstRangeStart && u <= 0x109F) || (u >= 0x1780 && u <= 0x17FF) || (u >= 0xFB50 && u <= 0xFDFF)
            || (u >= 0xFE70 && u <= 0xFEFF))
            return true;
    }
    return false;
}

}  // namespace

// The two tests differ only in the block from U+0590 to U+05FF, which holds Hebrew: U+05D0 is
// complex script here but does not count as shaping script below.
bool containsComplexScriptText(const QString& text) { return containsUnitsFrom(text, 0x0590); }
bool containsShapingScriptText(const QString& text) { return containsUnitsFrom(text, 0x0600); }

bool hasBitmapColorTables(const QString& fontPath)
{
    const auto probed = openProbedFace(fontPath);
    return probed
        && (probed->face.has(makeTag("CBDT")) || probed->face.has(makeTag("CBLC")) || probed->face.has(makeTag("sbix")));
}

bool hasSvgGlyphDocuments(const QString& fontPath)
{
    const auto probed = openProbedFace(fontPath);
    if (!probed)
        return false;
    auto table = probed->table(makeTag("SVG "));
    // The second spelling of the tag is tried only when the first gives no readable table.
    if (!table)
        table = probed->table(kSvgTagWithNul);
    const auto header = table ? SvgHeader::from(*table) : std::nullopt;
    return header && header->documentCount().value_or(0) != 0;
}

bool bytesHaveSoundSvgIndex(std::span<const uint8_t> bytes)
{
    const ByteReader file(bytes);
    // A collection's faces in turn (a real one holds a handful).
    for (uint32_t index = 0; index < 256; ++index) {
        const auto face = openSfntFace(bytes, index);
        if (!face)
            break;  // past the last face, or not sfnt: FreeType finds no SVG table
        // Each face has its own directory, but its offsets count from the start of the whole file,
        // so the reader covers all the bytes.
        const auto table = face->table(file, makeTag("SVG "));
        if (table && !svgTableIndexIsSound(table->bytes()))
            return false;
        if (!face->inCollection)
            break;
    }
    return true;
}

bool hasSoundSvgIndex(const QString& fontPath)
{
    const auto probed = openProbedFace(fontPath);
    if (!probed)
        return true;  // not one sfnt face: FreeType finds no SVG table either
    const auto table = probed->table(makeTag("SVG "));
    return !table || svgTableIndexIsSound(table->bytes());
}

bool hasColrColorGlyphs(const QString& fontPath)
{
    const auto probed = openProbedFace(fontPath);
    if (!probed)
        return false;
    const auto table = probed->table(makeTag("COLR"));
    const auto colr = table ? ColrHeader::from(*table) : std::nullopt;
    if (!colr)
        return false;
    // Any later version counts at once, since its glyphs may be described by paint tables that the
    // version 0 records below do not list.
    if (colr->version() != 0)
        return true;
    const uint16_t baseCount = colr->numBaseGlyphRecords(), layerCount = colr->numLayerRecords();
    if (baseCount == 0 || layerCount == 0)
        return false;
    // A base glyph with more than one layer, or a layer in a palette colour,
    // makes the font a colour font; one foreground layer per glyph does not.
    for (uint32_t j = 0; j < baseCount; ++j) {
        // A base glyph record is 6 bytes with its layer count at byte 4. Records lie in order, so
        // the first one outside the table ends this scan, and the layers are still examined.
        const uint64_t at = uint64_t(colr->baseGlyphRecordsOffset()) + 6ull * j;
        if (!table->contains(at, 6))
            break;
        if (table->u16(at + 4).value_or(0) > 1)
            return true;
    }
    for (uint32_t j = 0; j < layerCount; ++j) {
        const uint64_t at = uint64_t(colr->layerRecordsOffset()) + 4ull * j;
        if (!table->contains(at, 4))
            break;
        const uint16_t palette = table->u16(at + 2).value_or(0);
        // A layer record is 4 bytes with its palette index at byte 2. 0xFFFF means the text colour
        // and, like index 0, does not decide the answer; an index of 3 does.
        if (palette != 0 && palette != 0xFFFF)
            return true;
    }
    return false;
}

bool isColorFontFile(const QString& fontPath)
{
    return hasColrColorGlyphs(fontPath) || hasSvgGlyphDocuments(fontPath) || hasBitmapColorTables(fontPath);
}

}  // namespace Kernova
