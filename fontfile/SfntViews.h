#pragma once

// Typed views over the fixed-layout parts of sfnt tables. Each view is made
// from a table's bytes (SfntFace::table), checks once that its fixed part is
// there, and then reads fields by name. Records inside a table (name records,
// cmap encoding records, fvar axes and instances) come back as optional
// values, each checked against the table when it is asked for.

#include "fontfile/ByteReader.h"

#include <cstdint>
#include <optional>
#include <span>

namespace Kernova {

// Name IDs of the `name` table.
namespace NameId {
inline constexpr uint16_t Copyright = 0;
inline constexpr uint16_t Family = 1;
inline constexpr uint16_t Subfamily = 2;
inline constexpr uint16_t UniqueId = 3;
inline constexpr uint16_t FullName = 4;
inline constexpr uint16_t Version = 5;
inline constexpr uint16_t PostScriptName = 6;
inline constexpr uint16_t Trademark = 7;
inline constexpr uint16_t Manufacturer = 8;
inline constexpr uint16_t Designer = 9;
inline constexpr uint16_t Description = 10;
inline constexpr uint16_t VendorUrl = 11;
inline constexpr uint16_t DesignerUrl = 12;
inline constexpr uint16_t License = 13;
inline constexpr uint16_t LicenseUrl = 14;
inline constexpr uint16_t Reserved = 15;
inline constexpr uint16_t TypographicFamily = 16;
inline constexpr uint16_t TypographicSubfamily = 17;
inline constexpr uint16_t SampleText = 19;
}  // namespace NameId

// Platform IDs of `name` and `cmap` records, and the encodings we look for.
namespace PlatformId {
inline constexpr uint16_t Unicode = 0;
inline constexpr uint16_t Macintosh = 1;
inline constexpr uint16_t Iso = 2;
inline constexpr uint16_t Windows = 3;
}  // namespace PlatformId

namespace WindowsEncoding {
inline constexpr uint16_t Symbol = 0;
inline constexpr uint16_t UnicodeBmp = 1;
inline constexpr uint16_t UnicodeFull = 10;
}  // namespace WindowsEncoding

inline constexpr uint16_t kMacRomanEncoding = 0;
inline constexpr uint16_t kWindowsEnglishUs = 0x0409;

// `head`: 54 bytes.
class HeadTable {
public:
    static std::optional<HeadTable> from(const ByteReader& t)
    {
        const auto b = FixedBytes<54>::at(t);
        return b ? std::optional<HeadTable>(HeadTable(*b)) : std::nullopt;
    }
    uint32_t fontRevision() const { return m_b.u32<4>(); }  // 16.16
    uint32_t checkSumAdjustment() const { return m_b.u32<8>(); }
    uint32_t magicNumber() const { return m_b.u32<12>(); }
    uint16_t flags() const { return m_b.u16<16>(); }
    uint16_t unitsPerEm() const { return m_b.u16<18>(); }
    int64_t created() const { return int64_t((uint64_t(m_b.u32<20>()) << 32) | m_b.u32<24>()); }
    int64_t modified() const { return int64_t((uint64_t(m_b.u32<28>()) << 32) | m_b.u32<32>()); }
    int16_t xMin() const { return m_b.i16<36>(); }
    int16_t yMin() const { return m_b.i16<38>(); }
    int16_t xMax() const { return m_b.i16<40>(); }
    int16_t yMax() const { return m_b.i16<42>(); }
    uint16_t macStyle() const { return m_b.u16<44>(); }
    uint16_t lowestRecPPEM() const { return m_b.u16<46>(); }
    int16_t fontDirectionHint() const { return m_b.i16<48>(); }
    int16_t indexToLocFormat() const { return m_b.i16<50>(); }
    int16_t glyphDataFormat() const { return m_b.i16<52>(); }

private:
    explicit HeadTable(FixedBytes<54> b) : m_b(b) {}
    FixedBytes<54> m_b;
};

// `hhea`: 36 bytes.
class HheaTable {
public:
    static std::optional<HheaTable> from(const ByteReader& t)
    {
        const auto b = FixedBytes<36>::at(t);
        return b ? std::optional<HheaTable>(HheaTable(*b)) : std::nullopt;
    }
    int16_t ascender() const { return m_b.i16<4>(); }
    int16_t descender() const { return m_b.i16<6>(); }
    int16_t lineGap() const { return m_b.i16<8>(); }
    uint16_t advanceWidthMax() const { return m_b.u16<10>(); }
    int16_t minLeftSideBearing() const { return m_b.i16<12>(); }
    int16_t minRightSideBearing() const { return m_b.i16<14>(); }
    int16_t xMaxExtent() const { return m_b.i16<16>(); }
    int16_t caretSlopeRise() const { return m_b.i16<18>(); }
    int16_t caretSlopeRun() const { return m_b.i16<20>(); }
    int16_t caretOffset() const { return m_b.i16<22>(); }
    uint16_t numberOfHMetrics() const { return m_b.u16<34>(); }

private:
    explicit HheaTable(FixedBytes<36> b) : m_b(b) {}
    FixedBytes<36> m_b;
};

// `maxp`: 6 bytes in version 0.5 (CFF outlines); version 1.0 adds the
// TrueType limits, present when the table holds all 32 bytes.
class MaxpTable {
public:
    static constexpr uint32_t kVersion05 = 0x00005000;
    static constexpr uint32_t kVersion10 = 0x00010000;

    struct TrueTypeLimits {
        uint16_t maxPoints, maxContours, maxCompositePoints, maxCompositeContours, maxZones, maxTwilightPoints,
            maxStorage, maxFunctionDefs, maxInstructionDefs, maxStackElements, maxSizeOfInstructions,
            maxComponentElements, maxComponentDepth;
    };

    static std::optional<MaxpTable> from(const ByteReader& t)
    {
        const auto b = FixedBytes<6>::at(t);
        return b ? std::optional<MaxpTable>(MaxpTable(*b, t)) : std::nullopt;
    }
    uint32_t version() const { return m_b.u32<0>(); }
    uint16_t numGlyphs() const { return m_b.u16<4>(); }
    std::optional<TrueTypeLimits> trueTypeLimits() const
    {
        const auto v = FixedBytes<32>::at(m_table);
        if (version() != kVersion10 || !v)
            return std::nullopt;
        return TrueTypeLimits{v->u16<6>(),  v->u16<8>(),  v->u16<10>(), v->u16<12>(), v->u16<14>(),
                              v->u16<16>(), v->u16<18>(), v->u16<20>(), v->u16<22>(), v->u16<24>(),
                              v->u16<26>(), v->u16<28>(), v->u16<30>()};
    }

private:
    MaxpTable(FixedBytes<6> b, ByteReader table) : m_b(b), m_table(table) {}
    FixedBytes<6> m_b;
    ByteReader m_table;
};

// `OS/2`. The table grew with its versions: 78 bytes in version 0, 86 from
// version 1 (code page ranges), 96 from version 2 (x-height to usMaxContext),
// 100 in version 5 (optical sizes). Older and damaged fonts carry shorter
// tables, so the view keeps the first 100 bytes with those the table lacks
// read as zero, and says through length() and the has...() tests which
// fields the table really holds.
class Os2Table {
public:
    static constexpr std::size_t kMaxSize = 100;
    static constexpr std::size_t kPanoseEnd = 42;         // through the PANOSE bytes
    static constexpr std::size_t kUnicodeRangesEnd = 58;  // through ulUnicodeRange4
    static constexpr std::size_t kVersion0Size = 78;
    static constexpr std::size_t kVersion1Size = 86;
    static constexpr std::size_t kVersion2Size = 96;
    static constexpr std::size_t kVersion5Size = 100;

    // Any table of at least `minimumLength` bytes (never fewer than the version).
    static std::optional<Os2Table> from(const ByteReader& t, std::size_t minimumLength = 2)
    {
        if (t.size() < minimumLength || t.size() < 2)
            return std::nullopt;
        Os2Table view;
        view.m_length = t.size();
        const std::size_t n = t.size() < kMaxSize ? t.size() : kMaxSize;
        std::memcpy(view.m_bytes, t.bytes().data(), n);
        return view;
    }

    std::size_t length() const { return m_length; }
    bool hasCodePageRanges() const { return m_length >= kVersion1Size; }
    bool hasVersion2Fields() const { return version() >= 2 && m_length >= kVersion2Size; }

    uint16_t version() const { return f().u16<0>(); }
    int16_t xAvgCharWidth() const { return f().i16<2>(); }
    uint16_t usWeightClass() const { return f().u16<4>(); }
    uint16_t usWidthClass() const { return f().u16<6>(); }
    uint16_t fsType() const { return f().u16<8>(); }
    int16_t ySubscriptXSize() const { return f().i16<10>(); }
    int16_t ySubscriptYSize() const { return f().i16<12>(); }
    int16_t ySubscriptXOffset() const { return f().i16<14>(); }
    int16_t ySubscriptYOffset() const { return f().i16<16>(); }
    int16_t ySuperscriptXSize() const { return f().i16<18>(); }
    int16_t ySuperscriptYSize() const { return f().i16<20>(); }
    int16_t ySuperscriptXOffset() const { return f().i16<22>(); }
    int16_t ySuperscriptYOffset() const { return f().i16<24>(); }
    int16_t yStrikeoutSize() const { return f().i16<26>(); }
    int16_t yStrikeoutPosition() const { return f().i16<28>(); }
    int16_t sFamilyClass() const { return f().i16<30>(); }
    uint8_t panose(std::size_t i) const { return i < 10 ? m_bytes[32 + i] : 0; }
    uint32_t ulUnicodeRange(std::size_t i) const
    {
        switch (i) {
        case 0: return f().u32<42>();
        case 1: return f().u32<46>();
        case 2: return f().u32<50>();
        case 3: return f().u32<54>();
        default: return 0;
        }
    }
    uint32_t achVendID() const { return f().u32<58>(); }
    uint16_t fsSelection() const { return f().u16<62>(); }
    uint16_t usFirstCharIndex() const { return f().u16<64>(); }
    uint16_t usLastCharIndex() const { return f().u16<66>(); }
    int16_t sTypoAscender() const { return f().i16<68>(); }
    int16_t sTypoDescender() const { return f().i16<70>(); }
    int16_t sTypoLineGap() const { return f().i16<72>(); }
    uint16_t usWinAscent() const { return f().u16<74>(); }
    uint16_t usWinDescent() const { return f().u16<76>(); }
    uint32_t ulCodePageRange1() const { return f().u32<78>(); }
    uint32_t ulCodePageRange2() const { return f().u32<82>(); }
    int16_t sxHeight() const { return f().i16<86>(); }
    int16_t sCapHeight() const { return f().i16<88>(); }
    uint16_t usDefaultChar() const { return f().u16<90>(); }
    uint16_t usBreakChar() const { return f().u16<92>(); }
    uint16_t usMaxContext() const { return f().u16<94>(); }
    uint16_t usLowerOpticalPointSize() const { return f().u16<96>(); }
    uint16_t usUpperOpticalPointSize() const { return f().u16<98>(); }

private:
    Os2Table() = default;
    FixedBytes<kMaxSize> f() const { return *FixedBytes<kMaxSize>::at(ByteReader(std::span<const uint8_t>(m_bytes))); }
    uint8_t m_bytes[kMaxSize] = {};
    std::size_t m_length = 0;
};

// `name`: the 6-byte header, then 12-byte records whose strings lie in the
// storage area.
class NameTable {
public:
    struct Record {
        uint16_t platformId = 0;
        uint16_t encodingId = 0;
        uint16_t languageId = 0;
        uint16_t nameId = 0;
        std::span<const uint8_t> bytes;  // the stored string, within the table
    };

    static std::optional<NameTable> from(const ByteReader& t)
    {
        const auto b = FixedBytes<6>::at(t);
        return b ? std::optional<NameTable>(NameTable(*b, t)) : std::nullopt;
    }
    uint16_t version() const { return m_b.u16<0>(); }
    uint16_t count() const { return m_b.u16<2>(); }
    uint16_t storageOffset() const { return m_b.u16<4>(); }

    enum class RecordState { Ok, StringOutside, RecordOutside };
    // Record `index`: nothing past the count or when the record itself is
    // not whole (RecordOutside), or when its string lies outside the table
    // (StringOutside).
    std::optional<Record> record(uint32_t index, RecordState* state = nullptr) const
    {
        const auto r = index < count() ? FixedBytes<12>::at(m_table, 6 + uint64_t(index) * 12) : std::nullopt;
        if (!r) {
            if (state)
                *state = RecordState::RecordOutside;
            return std::nullopt;
        }
        const auto text = m_table.sub(uint64_t(storageOffset()) + r->u16<10>(), r->u16<8>());
        if (!text) {
            if (state)
                *state = RecordState::StringOutside;
            return std::nullopt;
        }
        if (state)
            *state = RecordState::Ok;
        return Record{r->u16<0>(), r->u16<2>(), r->u16<4>(), r->u16<6>(), text->bytes()};
    }

    // Calls `visit` for each record whose string lies within the table, in
    // record order; ends at the stated count or the first record not whole.
    template <typename Visit>
    void forEach(Visit&& visit) const
    {
        for (uint32_t i = 0; i < count(); ++i) {
            RecordState state;
            const auto r = record(i, &state);
            if (state == RecordState::RecordOutside)
                break;
            if (r)
                visit(*r);
        }
    }

private:
    NameTable(FixedBytes<6> b, ByteReader table) : m_b(b), m_table(table) {}
    FixedBytes<6> m_b;
    ByteReader m_table;
};

// `cmap`: the 4-byte header and its 8-byte encoding records.
class CmapTable {
public:
    struct EncodingRecord {
        uint16_t platformId = 0;
        uint16_t encodingId = 0;
        uint32_t subtableOffset = 0;  // from the start of the table
    };

    static std::optional<CmapTable> from(const ByteReader& t)
    {
        const auto b = FixedBytes<4>::at(t);
        return b ? std::optional<CmapTable>(CmapTable(*b, t)) : std::nullopt;
    }
    uint16_t version() const { return m_b.u16<0>(); }
    uint16_t numTables() const { return m_b.u16<2>(); }
    std::optional<EncodingRecord> encodingRecord(uint32_t index) const
    {
        if (index >= numTables())
            return std::nullopt;
        const auto r = FixedBytes<8>::at(m_table, 4 + uint64_t(index) * 8);
        if (!r)
            return std::nullopt;
        return EncodingRecord{r->u16<0>(), r->u16<2>(), r->u32<4>()};
    }
    // The format of the subtable a record points at; nothing when it lies outside.
    std::optional<uint16_t> subtableFormat(const EncodingRecord& r) const { return m_table.u16(r.subtableOffset); }

private:
    CmapTable(FixedBytes<4> b, ByteReader table) : m_b(b), m_table(table) {}
    FixedBytes<4> m_b;
    ByteReader m_table;
};

// `fvar`: the 16-byte header, axis records of axisSize bytes (20 used) and
// instance records of instanceSize bytes.
class FvarTable {
public:
    static constexpr uint16_t kAxisRecordSize = 20;
    static constexpr uint16_t kInstanceHeaderSize = 4;

    struct Axis {
        uint32_t tag = 0;
        int32_t minValue = 0;  // 16.16
        int32_t defaultValue = 0;
        int32_t maxValue = 0;
        uint16_t flags = 0;
        uint16_t axisNameId = 0;
    };

    static std::optional<FvarTable> from(const ByteReader& t)
    {
        const auto b = FixedBytes<16>::at(t);
        return b ? std::optional<FvarTable>(FvarTable(*b, t)) : std::nullopt;
    }
    uint16_t majorVersion() const { return m_b.u16<0>(); }
    uint16_t minorVersion() const { return m_b.u16<2>(); }
    uint16_t axesArrayOffset() const { return m_b.u16<4>(); }
    uint16_t axisCount() const { return m_b.u16<8>(); }
    uint16_t axisSize() const { return m_b.u16<10>(); }
    uint16_t instanceCount() const { return m_b.u16<12>(); }
    uint16_t instanceSize() const { return m_b.u16<14>(); }
    uint64_t instancesOffset() const { return uint64_t(axesArrayOffset()) + uint64_t(axisCount()) * axisSize(); }

    // Axis `index`; nothing past the count or when its 20 bytes are not all
    // inside the table.
    std::optional<Axis> axis(uint32_t index) const
    {
        if (index >= axisCount())
            return std::nullopt;
        const auto r = FixedBytes<kAxisRecordSize>::at(m_table, axesArrayOffset() + uint64_t(index) * axisSize());
        if (!r)
            return std::nullopt;
        return Axis{r->u32<0>(), r->i32<4>(), r->i32<8>(), r->i32<12>(), r->u16<16>(), r->u16<18>()};
    }

    // One instance record: subfamily name ID, flags, one 16.16 coordinate per
    // axis, and a PostScript name ID when the record has room for it.
    class Instance {
    public:
        uint16_t subfamilyNameId() const { return m_header.u16<0>(); }
        uint16_t flags() const { return m_header.u16<2>(); }
        // Coordinate of axis `axis`; nothing when the record ends first.
        std::optional<int32_t> coordinate(uint32_t axis) const
        {
            if (axis >= m_axisCount)
                return std::nullopt;
            return m_record.i32(4 + 4 * uint64_t(axis));
        }
        // Nothing when the record is too short to carry one.
        std::optional<uint16_t> postScriptNameId() const { return m_record.u16(4 + 4 * uint64_t(m_axisCount)); }

    private:
        friend class FvarTable;
        Instance(FixedBytes<kInstanceHeaderSize> header, ByteReader record, uint32_t axisCount)
            : m_header(header), m_record(record), m_axisCount(axisCount)
        {
        }
        FixedBytes<kInstanceHeaderSize> m_header;
        ByteReader m_record;
        uint32_t m_axisCount;
    };

    // Instance `index`; nothing past the count, when the record is not whole
    // or when instanceSize is too small for its subfamily ID and flags.
    std::optional<Instance> instance(uint32_t index) const
    {
        if (index >= instanceCount())
            return std::nullopt;
        const auto record = m_table.sub(instancesOffset() + uint64_t(index) * instanceSize(), instanceSize());
        const auto header = record ? FixedBytes<kInstanceHeaderSize>::at(*record) : std::nullopt;
        if (!header)
            return std::nullopt;
        return Instance(*header, *record, axisCount());
    }

private:
    FvarTable(FixedBytes<16> b, ByteReader table) : m_b(b), m_table(table) {}
    FixedBytes<16> m_b;
    ByteReader m_table;
};

// `COLR` header: 14 bytes in version 0; version 1 adds five offsets (34 bytes).
class ColrHeader {
public:
    struct Version1Offsets {
        uint32_t baseGlyphListOffset, layerListOffset, clipListOffset, varIndexMapOffset, itemVariationStoreOffset;
    };

    static std::optional<ColrHeader> from(const ByteReader& t)
    {
        const auto b = FixedBytes<14>::at(t);
        return b ? std::optional<ColrHeader>(ColrHeader(*b, t)) : std::nullopt;
    }
    uint16_t version() const { return m_b.u16<0>(); }
    uint16_t numBaseGlyphRecords() const { return m_b.u16<2>(); }
    uint32_t baseGlyphRecordsOffset() const { return m_b.u32<4>(); }
    uint32_t layerRecordsOffset() const { return m_b.u32<8>(); }
    uint16_t numLayerRecords() const { return m_b.u16<12>(); }
    // Nothing for version 0 or a version 1 header that is not whole.
    std::optional<Version1Offsets> version1() const
    {
        const auto v = FixedBytes<34>::at(m_table);
        if (version() < 1 || !v)
            return std::nullopt;
        return Version1Offsets{v->u32<14>(), v->u32<18>(), v->u32<22>(), v->u32<26>(), v->u32<30>()};
    }

private:
    ColrHeader(FixedBytes<14> b, ByteReader table) : m_b(b), m_table(table) {}
    FixedBytes<14> m_b;
    ByteReader m_table;
};

// `CPAL` header: 12 bytes, then numPalettes 16-bit first-colour indices.
class CpalHeader {
public:
    static std::optional<CpalHeader> from(const ByteReader& t)
    {
        const auto b = FixedBytes<12>::at(t);
        return b ? std::optional<CpalHeader>(CpalHeader(*b, t)) : std::nullopt;
    }
    uint16_t version() const { return m_b.u16<0>(); }
    uint16_t numPaletteEntries() const { return m_b.u16<2>(); }
    uint16_t numPalettes() const { return m_b.u16<4>(); }
    uint16_t numColorRecords() const { return m_b.u16<6>(); }
    uint32_t colorRecordsArrayOffset() const { return m_b.u32<8>(); }
    std::optional<uint16_t> colorRecordIndex(uint32_t palette) const
    {
        if (palette >= numPalettes())
            return std::nullopt;
        return m_table.u16(12 + uint64_t(palette) * 2);
    }

private:
    CpalHeader(FixedBytes<12> b, ByteReader table) : m_b(b), m_table(table) {}
    FixedBytes<12> m_b;
    ByteReader m_table;
};

// `SVG ` header: 10 bytes; the document list starts with its 16-bit count.
class SvgHeader {
public:
    static std::optional<SvgHeader> from(const ByteReader& t)
    {
        const auto b = FixedBytes<10>::at(t);
        return b ? std::optional<SvgHeader>(SvgHeader(*b, t)) : std::nullopt;
    }
    uint16_t version() const { return m_b.u16<0>(); }
    uint32_t documentListOffset() const { return m_b.u32<2>(); }
    // Nothing when the list offset is 0 or its count lies outside the table.
    std::optional<uint16_t> documentCount() const
    {
        if (documentListOffset() == 0)
            return std::nullopt;
        return m_table.u16(documentListOffset());
    }

private:
    SvgHeader(FixedBytes<10> b, ByteReader table) : m_b(b), m_table(table) {}
    FixedBytes<10> m_b;
    ByteReader m_table;
};

// `GSUB` and `GPOS` header: 10 bytes in version 1.0; 1.1 adds the feature
// variations offset.
class LayoutHeader {
public:
    static std::optional<LayoutHeader> from(const ByteReader& t)
    {
        const auto b = FixedBytes<10>::at(t);
        return b ? std::optional<LayoutHeader>(LayoutHeader(*b, t)) : std::nullopt;
    }
    uint16_t majorVersion() const { return m_b.u16<0>(); }
    uint16_t minorVersion() const { return m_b.u16<2>(); }
    uint16_t scriptListOffset() const { return m_b.u16<4>(); }
    uint16_t featureListOffset() const { return m_b.u16<6>(); }
    uint16_t lookupListOffset() const { return m_b.u16<8>(); }
    // 0 for version 1.0 or a header cut short.
    uint32_t featureVariationsOffset() const
    {
        return minorVersion() >= 1 ? m_table.u32(10).value_or(0) : 0;
    }

private:
    LayoutHeader(FixedBytes<10> b, ByteReader table) : m_b(b), m_table(table) {}
    FixedBytes<10> m_b;
    ByteReader m_table;
};

}  // namespace Kernova
