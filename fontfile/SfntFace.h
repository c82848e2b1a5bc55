#pragma once

// Opening one face of an sfnt file: the plain header, or face N of a `ttcf`
// collection, and its table directory. Every reader of font tables starts
// here, so the rules for what a directory must look like live in one place:
//
//  - the file starts with 0x00010000, 'true', 'OTTO', 'typ1' or 'ttcf';
//  - a collection lists at least one face, its offset array lies wholly inside
//    the file, and the chosen face's header is whole and is not a collection;
//  - a face lists at most kMaxSfntTables tables;
//  - records are read in order until the count is reached or a record is not
//    whole; a record is kept when its table starts inside the file and is
//    shorter than kMaxSfntTableLength;
//  - a table is handed out only when it lies wholly inside the file; of
//    several records with one tag the first such record counts.

#include "fontfile/ByteReader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Kernova {

class FontFileStream;

inline constexpr uint32_t kSfntVersionTrueType = 0x00010000;
inline constexpr uint32_t kMaxSfntTables = 200;
inline constexpr uint32_t kMaxSfntTableLength = 52428800;  // 50 MiB

// One 16-byte record of a table directory.
struct SfntTableRecord {
    uint32_t tag = 0;
    uint32_t checkSum = 0;
    uint32_t offset = 0;
    uint32_t length = 0;

    uint64_t end() const { return uint64_t(offset) + length; }
};

// The `ttcf` header at the start of a collection, with its face offsets.
class CollectionHeader {
public:
    static constexpr std::size_t kHeaderSize = 12;

    // Made from the file's first bytes: the tag, at least one face and the
    // whole offset array must be there. Nothing otherwise.
    static std::optional<CollectionHeader> from(const ByteReader& file);

    uint16_t majorVersion() const { return m_header.u16<4>(); }
    uint16_t minorVersion() const { return m_header.u16<6>(); }
    uint32_t numFonts() const { return m_header.u32<8>(); }
    // Offset of face `index` from the start of the file (index < numFonts()).
    uint32_t faceOffset(uint32_t index) const { return m_offsets.u32(uint64_t(index) * 4).value_or(0); }

private:
    CollectionHeader(FixedBytes<kHeaderSize> header, ByteReader offsets) : m_header(header), m_offsets(offsets) {}
    FixedBytes<kHeaderSize> m_header;
    ByteReader m_offsets;
};

// The 12-byte header that starts a face: its version and its table count.
class FaceHeader {
public:
    static constexpr std::size_t kSize = 12;

    // The header at `offset` of the file; nothing when it is not whole.
    static std::optional<FaceHeader> at(const ByteReader& file, uint64_t offset)
    {
        const auto bytes = FixedBytes<kSize>::at(file, offset);
        if (!bytes)
            return std::nullopt;
        return FaceHeader(*bytes);
    }

    uint32_t sfntVersion() const { return m_bytes.u32<0>(); }
    uint16_t numTables() const { return m_bytes.u16<4>(); }

private:
    explicit FaceHeader(FixedBytes<kSize> bytes) : m_bytes(bytes) {}
    FixedBytes<kSize> m_bytes;
};

// Record `index` of the table directory of the face whose header starts at
// `faceOffset`, as written (its table may lie outside the file); nothing when
// the record itself is not whole in `file`.
std::optional<SfntTableRecord> tableRecordAt(const ByteReader& file, uint64_t faceOffset, uint32_t index);

// A tag as its four characters ("glyf").
inline std::string tagText(uint32_t tag)
{
    return {char(tag >> 24), char((tag >> 16) & 0xFF), char((tag >> 8) & 0xFF), char(tag & 0xFF)};
}

// One face of a font file and the table records it keeps.
struct SfntFace {
    uint32_t sfntVersion = 0;  // of the face: 0x00010000, 'true', 'OTTO' or 'typ1'
    uint64_t offset = 0;       // where the face's header starts in the file
    uint32_t faceIndex = 0;
    uint32_t faceCount = 1;    // faces in the file; 1 for a plain sfnt
    bool inCollection = false;
    uint64_t fileSize = 0;
    std::vector<SfntTableRecord> tables;  // the kept records, in directory order

    bool isCff() const { return sfntVersion == makeTag("OTTO"); }
    bool has(uint32_t tag) const;
    // The first kept record of `tag` whose table lies wholly inside the file.
    const SfntTableRecord* find(uint32_t tag) const;
    // That table's bytes within `file`, the bytes of the whole file.
    std::optional<ByteReader> table(const ByteReader& file, uint32_t tag) const;
};

// Where the opener gets its bytes from: a file in memory, a stream, a loader.
class SfntSource {
public:
    virtual ~SfntSource() = default;
    virtual uint64_t size() const = 0;
    // Up to `length` bytes at `offset` (fewer at the end of the file); valid
    // until the next call.
    virtual std::span<const uint8_t> read(uint64_t offset, uint64_t length) = 0;
};

// A file held in memory.
class MemorySfntSource final : public SfntSource {
public:
    explicit MemorySfntSource(std::span<const uint8_t> file) : m_file(file) {}
    uint64_t size() const override { return m_file.size(); }
    std::span<const uint8_t> read(uint64_t offset, uint64_t length) override;

private:
    std::span<const uint8_t> m_file;
};

// A file read through a stream; the last block read stays alive.
class StreamSfntSource final : public SfntSource {
public:
    StreamSfntSource(const FontFileStream& file, uint64_t size) : m_file(file), m_size(size) {}
    uint64_t size() const override { return m_size; }
    std::span<const uint8_t> read(uint64_t offset, uint64_t length) override;

private:
    const FontFileStream& m_file;
    uint64_t m_size;
    std::vector<uint8_t> m_buffer;
};

// Opens face `faceIndex` (0 for a plain sfnt) under the rules above.
std::optional<SfntFace> openSfntFace(SfntSource& source, uint32_t faceIndex = 0);
std::optional<SfntFace> openSfntFace(std::span<const uint8_t> file, uint32_t faceIndex = 0);
std::optional<SfntFace> openSfntFace(const FontFileStream& file, uint64_t fileSize, uint32_t faceIndex = 0);

// Opens the face whose header starts at `faceOffset`, for callers that hold
// the offsets of a collection already; the face rules above apply.
std::optional<SfntFace> openSfntFaceAt(SfntSource& source, uint64_t faceOffset);
std::optional<SfntFace> openSfntFaceAt(const FontFileStream& file, uint64_t fileSize, uint64_t faceOffset);

}  // namespace Kernova
