#include "render/SpecimenProbes.h"

#include "fontfile/ByteReader.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <optional>
#include <vector>

namespace Kernova {

namespace {

// Reads `length` bytes at `offset`; nothing when fewer arrive.
std::optional<std::vector<uint8_t>> readAt(QFile& file, uint64_t offset, uint64_t length)
{
    if (length > (1u << 26) || offset > uint64_t(file.size()) || !file.seek(qint64(offset)))
        return std::nullopt;
    std::vector<uint8_t> bytes(length);
    if (length && file.read(reinterpret_cast<char*>(bytes.data()), qint64(length)) != qint64(length))
        return std::nullopt;
    return bytes;
}

struct Record {
    uint32_t tag = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// Header and directory as the colour probes read them: at most 200 records,
// the version tag ignored, a short record ends the walk.
std::optional<std::vector<Record>> readColourDirectory(QFile& file)
{
    if (file.size() < 12)
        return std::nullopt;
    const auto header = readAt(file, 0, 12);
    if (!header)
        return std::nullopt;
    const uint16_t count = ByteReader(*header).u16(4).value_or(0);
    if (count > 200)
        return std::nullopt;
    std::vector<Record> records;
    for (uint32_t i = 0; i < count; ++i) {
        const auto raw = readAt(file, 12 + 16ull * i, 16);
        if (!raw)
            break;
        const ByteReader r(*raw);
        records.push_back({*r.u32(0), *r.u32(8), *r.u32(12)});
    }
    return records;
}

// Header and directory as the file tests read them: the file is at least
// 1024 bytes, numTables within 1-120, the directory whole.
std::optional<std::vector<Record>> readCheckedDirectory(QFile& file, bool checkVersion)
{
    if (file.size() < 1024)
        return std::nullopt;
    const auto header = readAt(file, 0, 12);
    if (!header)
        return std::nullopt;
    const ByteReader h(*header);
    if (checkVersion) {
        const uint32_t v = *h.u32(0);
        if (v != 0x00010000 && v != makeTag("OTTO") && v != makeTag("true"))
            return std::nullopt;
    }
    const uint16_t count = *h.u16(4);
    if (count < 1 || count > 120 || uint64_t(file.size()) < 12 + 16ull * count)
        return std::nullopt;
    const auto dir = readAt(file, 12, 16ull * count);
    if (!dir)
        return std::nullopt;
    const ByteReader d(*dir);
    std::vector<Record> records;
    for (uint32_t i = 0; i < count; ++i)
        records.push_back({*d.u32(16 * i), *d.u32(16 * i + 8), *d.u32(16 * i + 12)});
    return records;
}

const Record* findFirst(const std::vector<Record>& records, bool (*match)(uint32_t))
{
    for (const Record& r : records)
        if (match(r.tag))
            return &r;
    return nullptr;
}

bool fitsInFile(const Record& r, qint64 fileSize, uint32_t minLength)
{
    return r.offset != 0 && r.length >= minLength && uint64_t(r.offset) + r.length <= uint64_t(fileSize);
}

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
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInkedPixel(image, x, y) && ++inked >= required)
                return false;
    return true;
}

bool hasCustomVariationAxes(const QString& fontPath)
{
    if (fontPath.isEmpty())
        return false;
    static QMutex mutex;
    static QHash<QString, bool> cache;
    {
        QMutexLocker lock(&mutex);
        const auto it = cache.constFind(fontPath);
        if (it != cache.constEnd())
            return *it;
    }
    const auto store = [&](bool value) {
        QMutexLocker lock(&mutex);
        cache.insert(fontPath, value);
        return value;
    };
    if (fontPath.contains(QLatin1String("AguDisplay"), Qt::CaseInsensitive)
        || fontPath.contains(QLatin1String("Agu Display"), Qt::CaseInsensitive))
        return store(true);

    QFile file(fontPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto records = readCheckedDirectory(file, true);
    if (!records)
        return false;
    const Record* fvar = findFirst(*records, [](uint32_t t) { return t == makeTag("fvar"); });
    if (!fvar)
        return store(false);

    bool custom = false;
    if (fvar->offset != 0 && fvar->length > 15 && uint64_t(fvar->offset) + fvar->length <= uint64_t(file.size())) {
        if (const auto header = readAt(file, fvar->offset, 16)) {
            const ByteReader h(*header);
            const uint16_t axesOffset = *h.u16(4), axisCount = *h.u16(8), axisSize = *h.u16(10);
            const uint64_t axesBytes = uint64_t(axisSize) * axisCount;
            if (axesOffset >= 16 && axisCount != 0 && axisSize >= 4 && fvar->length >= axesBytes + axesOffset) {
                if (const auto axes = readAt(file, uint64_t(fvar->offset) + axesOffset, axesBytes)) {
                    const ByteReader a(*axes);
                    for (uint32_t i = 0; i < axisCount && !custom; ++i) {
                        const uint32_t tag = *a.u32(uint64_t(i) * axisSize);
                        custom = tag != makeTag("ital") && tag != makeTag("opsz") && tag != makeTag("slnt")
                              && tag != makeTag("wdth") && tag != makeTag("wght");
                    }
                }
            }
        }
    }
    return store(custom);
}

bool isItalicFontFile(const QString& fontPath)
{
    if (fontPath.isEmpty())
        return false;
    QFile file(fontPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto records = readCheckedDirectory(file, false);
    if (!records)
        return false;
    uint32_t post = 0, os2 = 0;
    for (const Record& r : *records) {
        if (r.tag == makeTag("post"))
            post = r.offset;
        else if (r.tag == makeTag("OS/2"))
            os2 = r.offset;
    }
    if (post != 0 && uint64_t(post) + 8 <= uint64_t(file.size())) {
        const auto angle = readAt(file, uint64_t(post) + 4, 4);
        if (angle && ByteReader(*angle).u32(0).value_or(0) != 0)
            return true;
    }
    if (os2 != 0 && uint64_t(os2) + 64 <= uint64_t(file.size())) {
        const auto sel = readAt(file, uint64_t(os2) + 62, 2);
        if (sel && (ByteReader(*sel).u16(0).value_or(0) & 0x0201))
            return true;
    }
    return false;
}

bool hasFvarTable(const QString& fontPath)
{
    if (fontPath.isEmpty())
        return false;
    QFile file(fontPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto records = readCheckedDirectory(file, false);
    return records && findFirst(*records, [](uint32_t t) { return t == makeTag("fvar"); });
}

namespace {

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

bool containsComplexScriptText(const QString& text) { return containsUnitsFrom(text, 0x0590); }
bool containsShapingScriptText(const QString& text) { return containsUnitsFrom(text, 0x0600); }

bool hasBitmapColorTables(const QString& fontPath)
{
    QFile file(fontPath);
    if (fontPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const auto records = readColourDirectory(file);
    return records && findFirst(*records, [](uint32_t t) {
        return t == makeTag("CBDT") || t == makeTag("CBLC") || t == makeTag("sbix");
    });
}

bool hasSvgGlyphDocuments(const QString& fontPath)
{
    QFile file(fontPath);
    if (fontPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const auto records = readColourDirectory(file);
    if (!records)
        return false;
    const Record* svg = findFirst(*records, isSvgTag);
    if (!svg || !fitsInFile(*svg, file.size(), 10))
        return false;
    const auto header = readAt(file, svg->offset, 10);
    if (!header)
        return false;
    const uint32_t listOffset = *ByteReader(*header).u32(2);
    if (listOffset == 0 || svg->length < uint64_t(listOffset) + 2)
        return false;
    const auto count = readAt(file, uint64_t(svg->offset) + listOffset, 2);
    return count && ByteReader(*count).u16(0).value_or(0) != 0;
}

bool hasColrColorGlyphs(const QString& fontPath)
{
    QFile file(fontPath);
    if (fontPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const auto records = readColourDirectory(file);
    if (!records)
        return false;
    const Record* colr = findFirst(*records, [](uint32_t t) { return t == makeTag("COLR"); });
    if (!colr || !fitsInFile(*colr, file.size(), 14))
        return false;
    const auto raw = readAt(file, colr->offset, 14);
    if (!raw)
        return false;
    const ByteReader h(*raw);
    if (*h.u16(0) != 0)
        return true;
    const uint16_t baseCount = *h.u16(2), layerCount = *h.u16(12);
    const uint32_t baseOffset = *h.u32(4), layerOffset = *h.u32(8);
    if (baseCount == 0 || layerCount == 0)
        return false;
    const uint64_t size = uint64_t(file.size());
    for (uint32_t j = 0; j < baseCount; ++j) {
        const uint64_t at = uint64_t(colr->offset) + baseOffset + 6ull * j;
        if (at + 6 > size)
            break;
        const auto rec = readAt(file, at + 4, 2);
        if (rec && ByteReader(*rec).u16(0).value_or(0) > 1)
            return true;
    }
    for (uint32_t j = 0; j < layerCount; ++j) {
        const uint64_t at = uint64_t(colr->offset) + layerOffset + 4ull * j;
        if (at + 4 > size)
            break;
        const auto rec = readAt(file, at + 2, 2);
        if (!rec)
            continue;
        const uint16_t palette = ByteReader(*rec).u16(0).value_or(0);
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
