#include "catalog/details/LigatureMap.h"

#include "catalog/model/FaceFiles.h"

#include "fontfile/SfntFace.h"
#include "fontfile/SfntViews.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <mutex>

namespace Kernova {

namespace {

constexpr uint16_t kLigatureSubstitution = 4;
constexpr uint16_t kExtensionSubstitution = 7;

// The glyphs of a coverage table, at most `limit` of them (the ligature sets
// they pair with); nothing for an unknown format or a table cut short.
std::vector<uint16_t> coverageGlyphs(const ByteReader& coverage, uint32_t limit)
{
    std::vector<uint16_t> glyphs;
    const auto format = coverage.u16(0);
    const auto count = coverage.u16(2);
    if (!format || !count)
        return glyphs;
    if (*format == 1) {
        if (!coverage.contains(4, 2 * uint64_t(*count)))
            return glyphs;
        for (uint32_t i = 0; i < *count && glyphs.size() < limit; ++i)
            glyphs.push_back(*coverage.u16(4 + 2 * i));
    } else if (*format == 2) {
        if (*count < 1 || !coverage.contains(4, 6 * uint64_t(*count)))
            return glyphs;
        for (uint32_t i = 0; i < *count && glyphs.size() < limit; ++i) {
            const uint32_t start = *coverage.u16(4 + 6 * i), end = *coverage.u16(6 + 6 * i);
            for (uint32_t g = start; g <= end && glyphs.size() < limit; ++g)
                glyphs.push_back(uint16_t(g));
        }
    }
    return glyphs;
}

void readLigatureSubtable(const ByteReader& subtable, FastGsubData& data)
{
    const auto format = subtable.u16(0);
    const auto coverageOffset = subtable.u16(2);
    const auto setCount = subtable.u16(4);
    if (!format || *format != 1 || !coverageOffset || !setCount)
        return;
    const std::vector<uint16_t> coverage = coverageGlyphs(subtable.tail(*coverageOffset), *setCount);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        const auto setOffset = subtable.u16(6 + 2 * uint64_t(i));
        if (!setOffset)
            break;
        const ByteReader set = subtable.tail(*setOffset);
        const auto ligatureCount = set.u16(0);
        if (!ligatureCount)
            continue;
        for (uint32_t l = 0; l < *ligatureCount; ++l) {
            const auto ligatureOffset = set.u16(2 + 2 * uint64_t(l));
            if (!ligatureOffset)
                break;  // the rest of the set lies outside
            const ByteReader ligature = set.tail(*ligatureOffset);
            const auto glyph = ligature.u16(0);
            const auto componentCount = ligature.u16(2);
            if (!glyph || !componentCount || *componentCount < 1
                || !ligature.contains(0, 2 * (uint64_t(*componentCount) + 1)))
                continue;
            if (data.entryCount >= kMaxLigatureEntries)
                return;
            LigatureEntry entry;
            entry.ligatureGlyph = *glyph;
            entry.components.reserve(*componentCount - 1);
            for (uint32_t c = 1; c < *componentCount; ++c)
                entry.components.push_back(*ligature.u16(2 + 2 * uint64_t(c)));
            data.map[coverage[i]].push_back(std::move(entry));
            ++data.entryCount;
        }
    }
}

}  // namespace

void sortLigatureSequences(std::vector<LigatureEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const LigatureEntry& a, const LigatureEntry& b) {
        return a.components.size() > b.components.size();
    });
}

FastGsubData parseGsubLigatures(const ByteReader& gsub)
{
    FastGsubData data;
    const auto header = LayoutHeader::from(gsub);
    if (!header)
        return data;
    data.hasGsub = true;
    const uint32_t listOffset = header->lookupListOffset();
    const ByteReader lookupList = gsub.tail(listOffset);
    const auto lookupCount = lookupList.u16(0);
    if (listOffset >= gsub.size() || !lookupCount || !lookupList.contains(2, 2 * uint64_t(*lookupCount)))
        return data;
    for (uint32_t i = 0; i < *lookupCount && data.entryCount < kMaxLigatureEntries; ++i) {
        const uint16_t lookupOffset = *lookupList.u16(2 + 2 * i);
        const auto lookup = lookupList.sub(lookupOffset, lookupList.size() - std::min<std::size_t>(lookupOffset, lookupList.size()));
        if (!lookup || lookup->size() < 6)
            continue;
        const uint16_t type = *lookup->u16(0);
        const uint16_t subtableCount = *lookup->u16(4);
        for (uint32_t s = 0; s < subtableCount; ++s) {
            const auto subtableOffset = lookup->u16(6 + 2 * uint64_t(s));
            if (!subtableOffset)
                break;
            const ByteReader subtable = lookup->tail(*subtableOffset);
            if (type == kLigatureSubstitution) {
                if (subtable.size() >= 6)
                    readLigatureSubtable(subtable, data);
            } else if (type == kExtensionSubstitution) {
                const auto b = FixedBytes<8>::at(subtable);
                if (!b || b->u16<0>() != 1 || b->u16<2>() != kLigatureSubstitution)
                    continue;
                const ByteReader target = subtable.tail(b->u32<4>());
                if (target.size() >= 6 && b->u32<4>() < subtable.size())
                    readLigatureSubtable(target, data);
            }
        }
    }
    for (auto& [first, entries] : data.map)
        sortLigatureSequences(entries);
    return data;
}

FastGsubData parseFastGsubData(std::span<const uint8_t> bytes, uint32_t faceIndex)
{
    const ByteReader file(bytes);
    const auto face = openSfntFace(bytes, faceIndex);
    if (!face)
        return {};
    const SfntTableRecord* record = face->find(makeTag("GSUB"));
    if (!record || record->offset == 0 || record->length < 10)
        return {};
    const auto gsub = face->table(file, makeTag("GSUB"));
    if (!gsub)
        return {};
    return parseGsubLigatures(*gsub);
}

std::shared_ptr<const FastGsubData> loadFastGsubData(const QString& path, uint32_t faceIndex)
{
    if (path.isEmpty())
        return {};
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const FastGsubData>> cache;
    const QString key = path + QLatin1Char('#') + QString::number(faceIndex);
    // Held through the read, so each file is parsed once however many ask.
    std::lock_guard lock(mutex);
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    FastGsubData data;
    // A collection face's key names the file and (unless given) the face.
    QFile file(faceFilePath(path));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        data = parseFastGsubData(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size())),
                                 faceIndex != 0 ? faceIndex : faceIndexOf(path));
    }
    auto shared = std::make_shared<const FastGsubData>(std::move(data));
    cache.insert(key, shared);
    return shared;
}

bool applyLigatures(std::vector<uint16_t>& glyphs, const std::shared_ptr<const FastGsubData>& data)
{
    if (!data || !data->hasGsub || data->map.empty())
        return false;
    for (int pass = 0; pass < 10 && glyphs.size() >= 2; ++pass) {
        std::vector<uint16_t> next;
        next.reserve(glyphs.size());
        bool applied = false;
        for (std::size_t i = 0; i < glyphs.size();) {
            const auto it = data->map.find(glyphs[i]);
            const LigatureEntry* match = nullptr;
            if (it != data->map.end()) {
                for (const LigatureEntry& e : it->second) {
                    if (i + e.components.size() >= glyphs.size())
                        continue;
                    if (std::equal(e.components.begin(), e.components.end(), glyphs.begin() + std::ptrdiff_t(i) + 1)) {
                        match = &e;
                        break;
                    }
                }
            }
            if (match) {
                next.push_back(match->ligatureGlyph);
                i += match->components.size() + 1;
                applied = true;
            } else {
                next.push_back(glyphs[i]);
                ++i;
            }
        }
        glyphs = std::move(next);
        if (!applied)
            break;
    }
    return glyphs.size() == 1;
}

bool isSequenceSupported(const std::function<uint16_t(uint32_t)>& glyphFor, const QString& hexSequence,
                         const std::shared_ptr<const FastGsubData>& data)
{
    const QStringList parts = hexSequence.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    // 0: every code point; 1: without the variation selectors.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<uint16_t> glyphs;
        bool ended = false;
        for (const QString& part : parts) {
            bool ok = false;
            const uint32_t cp = part.toUInt(&ok, 16);
            if (!ok || cp == 0 || part.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
                ended = true;
                break;
            }
            if (attempt == 1 && (cp == 0xFE0E || cp == 0xFE0F))
                continue;
            const uint16_t glyph = glyphFor(cp);
            if (glyph == 0 && cp != 0x200D) {
                ended = true;
                break;
            }
            glyphs.push_back(glyph);
        }
        if (ended)
            continue;
        if (glyphs.empty())
            return false;
        if (glyphs.size() == 1 && glyphs[0] != 0)
            return true;
        if (applyLigatures(glyphs, data))
            return true;
        if (attempt == 1)
            return false;
    }
    return false;
}

}  // namespace Kernova
