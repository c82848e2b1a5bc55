#include "fontfile/SfntTables.h"

#include "fontfile/NameDecoding.h"

namespace Kernova {
namespace {
constexpr uint32_t kMaxTableLength = 52428800;  // 50 MiB
}  // namespace

std::string sfntTagText(uint32_t tag)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((tag >> shift) & 0xFF);
        if (c == '\0')
            break;
        text.push_back(c);
    }
    return text;
}

void forEachTableRecord(const ByteReader& directory, uint32_t count,
                        const std::function<void(const TableRecordView&)>& visit)
{
    for (uint32_t i = 0; i < count; ++i) {
        const auto record = directory.sub(uint64_t(i) * 16, 16);
        if (!record)
            break;
        visit(TableRecordView{*record->u32(0), *record->u32(4), *record->u32(8), *record->u32(12)});
    }
}

std::optional<ByteReader> firstFittingTable(const ByteReader& file, const std::vector<TableRecordView>& records,
                                            uint32_t tag)
{
    for (const auto& r : records)
        if (r.tag == tag)
            if (auto table = file.sub(r.offset, r.length))
                return table;
    return std::nullopt;
}

bool isTakenTableRecord(const TableRecordView& record, uint64_t fileSize)
{
    return record.offset < fileSize && record.length < kMaxTableLength;
}

std::optional<SfntTableMap> readLayoutTableMap(const FontFileStream& file, uint64_t fileSize)
{
    const auto header = file.readExact(0, 12);
    if (!header)
        return std::nullopt;
    const uint16_t numTables = *ByteReader(*header).u16(4);
    if (numTables > kMaxSfntTables)
        return std::nullopt;
    const auto directory = file.read(12, uint64_t(numTables) * 16);
    SfntTableMap tables;
    forEachTableRecord(ByteReader(directory), numTables, [&tables, fileSize](const TableRecordView& r) {
        if (isTakenTableRecord(r, fileSize))
            tables[r.tag] = SfntTableRange{r.offset, r.length};
    });
    return tables;
}

std::optional<LayoutFontFile> openLayoutFontFile(const std::string& path)
{
    auto opened = openFontFile(path, 12);
    if (!opened)
        return std::nullopt;
    auto tables = readLayoutTableMap(opened->file, opened->size);
    if (!tables)
        return std::nullopt;
    return LayoutFontFile{std::move(opened->file), opened->size, std::move(*tables)};
}

void forEachNameRecord(const ByteReader& table, const std::function<void(const NameRecordView&)>& visit)
{
    const auto count = table.u16(2);
    const auto storage = table.u16(4);
    if (!count || !storage)
        return;
    for (uint32_t i = 0; i < *count; ++i) {
        const auto record = table.sub(6 + uint64_t(i) * 12, 12);
        if (!record)
            break;
        const uint16_t length = *record->u16(8);
        const uint16_t offset = *record->u16(10);
        const auto text = table.sub(uint64_t(*storage) + offset, length);
        if (!text)
            continue;
        visit(NameRecordView{*record->u16(0), *record->u16(2), *record->u16(4), *record->u16(6), text->bytes()});
    }
}

std::map<uint16_t, std::string> readNameMap(const FontFileStream& file, uint64_t fileSize, const SfntTableMap& tables)
{
    std::map<uint16_t, std::string> names;
    const auto it = tables.find(makeTag("name"));
    if (it == tables.end() || uint64_t(it->second.offset) + it->second.length > fileSize)
        return names;
    const auto bytes = file.readExact(it->second.offset, it->second.length);
    if (!bytes || bytes->size() < 6)
        return names;
    forEachNameRecord(ByteReader(*bytes), [&names](const NameRecordView& r) {
        std::string text = decodeNameString(r.bytes.data(), r.bytes.size(), r.platformId, r.encodingId);
        if (text.empty())
            return;
        if (std::string& slot = names[r.nameId]; nameTextReplaces(slot, r.platformId))
            slot = std::move(text);
    });
    return names;
}

}  // namespace Kernova
