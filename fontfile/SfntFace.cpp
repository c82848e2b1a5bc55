/*
 * Locates one face in a font file and collects the records of its tables. The openers wrap memory
 * or a stream in a source, find or accept the offset of the face's header, and pass a partly
 * filled SfntFace to one shared directory reader. Checking has two stages: the directory reader
 * keeps records whose tables start inside the file, and lookup by tag later demands that they also
 * end there. Records are copied out, so a finished face doesn't depend on its source.
 */
#include "fontfile/SfntFace.h"

#include "fontfile/FontFileStream.h"

#include <algorithm>

namespace Kernova {
namespace {

constexpr uint64_t kRecordSize = 16;

// The whole 16-byte table record at `offset`.
std::optional<SfntTableRecord> recordAt(const ByteReader& bytes, uint64_t offset)
{
    const auto record = FixedBytes<kRecordSize>::at(bytes, offset);
    if (!record)
        return std::nullopt;
    return SfntTableRecord{record->u32<0>(), record->u32<4>(), record->u32<8>(), record->u32<12>()};
}

// `ttcf` is absent here, so a collection entry that points at another collection header is
// refused.
bool isFaceVersion(uint32_t version)
{
    return version == kSfntVersionTrueType || version == makeTag("true") || version == makeTag("OTTO")
        || version == makeTag("typ1");
}

}  // namespace

std::span<const uint8_t> MemorySfntSource::read(uint64_t offset, uint64_t length)
{
    // This test must come first: past the end, the subtraction below would wrap. Within the file
    // the length is clamped, so 12 bytes asked at offset 96 of a 100-byte file give 4.
    if (offset >= m_file.size())
        return {};
    return m_file.subspan(offset, std::min<uint64_t>(length, m_file.size() - offset));
}

std::span<const uint8_t> StreamSfntSource::read(uint64_t offset, uint64_t length)
{
    // The returned span points into m_buffer, so each read ends the life of the span before it.
    m_buffer = m_file.read(offset, length);
    return m_buffer;
}

std::optional<CollectionHeader> CollectionHeader::from(const ByteReader& file)
{
    const auto header = FixedBytes<kHeaderSize>::at(file);
    if (!header || header->u32<0>() != makeTag("ttcf") || header->u32<8>() == 0)
        return std::nullopt;
    const auto offsets = file.sub(kHeaderSize, uint64_t(header->u32<8>()) * 4);
    if (!offsets)
        return std::nullopt;
    return CollectionHeader(*header, *offsets);
}

// Looks at the tag alone, so it can be true where find() gives null: in a 1000-byte file, a table
// at 900 of length 200 is listed but ends at 1100.
bool SfntFace::has(uint32_t tag) const
{
    for (const auto& r : tables)
        if (r.tag == tag)
            return true;
    return false;
}

const SfntTableRecord* SfntFace::find(uint32_t tag) const
{
    for (const auto& r : tables)
        if (r.tag == tag && r.end() <= fileSize)
            return &r;
    return nullptr;
}

std::optional<ByteReader> SfntFace::table(const ByteReader& file, uint32_t tag) const
{
    const SfntTableRecord* r = find(tag);
    if (!r)
        return std::nullopt;
    // Record offsets count from the start of the file, in a collection too, so `file` must not be
    // cut down to the face.
    return file.sub(r->offset, r->length);
}

std::optional<SfntTableRecord> tableRecordAt(const ByteReader& file, uint64_t faceOffset, uint32_t index)
{
    // The index is tested only against the bytes of `file`, not against the face's table count.
    // With a face at 0, record 2 lies at 0 + 12 + 2 * 16 = 44.
    return recordAt(file, faceOffset + FaceHeader::kSize + index * kRecordSize);
}

namespace {

// Reads the face header at face.offset and its directory.
std::optional<SfntFace> readFaceDirectory(SfntSource& source, SfntFace face)
{
    const auto header = FaceHeader::at(ByteReader(source.read(face.offset, FaceHeader::kSize)), 0);
    if (!header)
        return std::nullopt;
    // Version and count are taken before the directory is read, because that read invalidates the
    // header's span.
    face.sfntVersion = header->sfntVersion();
    const uint16_t count = header->numTables();
    if (!isFaceVersion(face.sfntVersion) || count > kMaxSfntTables)
        return std::nullopt;

    // Whole records only: a short read ends the directory.
    const ByteReader directory(source.read(face.offset + FaceHeader::kSize, count * kRecordSize));
    face.tables.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const auto r = recordAt(directory, i * kRecordSize);
        if (!r)
            break;
        if (r->offset < face.fileSize && r->length < kMaxSfntTableLength)
            face.tables.push_back(*r);
    }
    return face;
}

}  // namespace

std::optional<SfntFace> openSfntFace(SfntSource& source, uint32_t faceIndex)
{
    SfntFace face;
    face.fileSize = source.size();
    face.faceIndex = faceIndex;

    const auto header = FixedBytes<CollectionHeader::kHeaderSize>::at(
        ByteReader(source.read(0, CollectionHeader::kHeaderSize)));
    if (!header)
        return std::nullopt;
    if (header->u32<0>() == makeTag("ttcf")) {
        // The whole offset array must lie in the file; only the chosen entry is read.
        const uint32_t numFonts = header->u32<8>();
        // The 64-bit product matters: 0x40000000 faces times 4 would wrap to 0 in 32 bits and pass
        // the size test.
        if (numFonts == 0 || faceIndex >= numFonts
            || CollectionHeader::kHeaderSize + uint64_t(numFonts) * 4 > face.fileSize)
            return std::nullopt;
        const auto entry = ByteReader(source.read(CollectionHeader::kHeaderSize + uint64_t(faceIndex) * 4, 4)).u32(0);
        if (!entry)
            return std::nullopt;
        face.inCollection = true;
        face.faceCount = numFonts;
        face.offset = *entry;
    } else if (faceIndex != 0) {
        return std::nullopt;
    }
    return readFaceDirectory(source, std::move(face));
}

std::optional<SfntFace> openSfntFaceAt(SfntSource& source, uint64_t faceOffset)
{
    SfntFace face;
    face.fileSize = source.size();
    face.offset = faceOffset;
    // Only the offset is known here, so faceIndex, faceCount and inCollection keep their defaults
    // even for a face of a collection.
    return readFaceDirectory(source, std::move(face));
}

std::optional<SfntFace> openSfntFace(std::span<const uint8_t> file, uint32_t faceIndex)
{
    MemorySfntSource source(file);
    return openSfntFace(source, faceIndex);
}

std::optional<SfntFace> openSfntFace(const FontFileStream& file, uint64_t fileSize, uint32_t faceIndex)
{
    StreamSfntSource source(file, fileSize);
    return openSfntFace(source, faceIndex);
}

std::optional<SfntFace> openSfntFaceAt(const FontFileStream& file, uint64_t fileSize, uint64_t faceOffset)
{
    StreamSfntSource source(file, fileSize);
    return openSfntFaceAt(source, faceOffset);
}

}  // namespace Kernova
