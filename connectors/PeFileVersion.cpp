/*
 * Reads the file version of a Windows executable or library straight from its bytes, without any
 * Windows call. The path runs from the DOS and PE headers over the section table to the resource
 * tree, and from there to the fixed version block. Offsets found in the file are followed only
 * through reads that check the bounds, and a read that fails or a value that does not fit ends the
 * search with no result. The file variant loads the bytes and hands them to the same parser.
 */
#include "connectors/PeFileVersion.h"

#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace Kernova::Connectors {

namespace {

constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kResourceTypeVersion = 16;
// In an entry's target this bit marks another directory instead of a data entry; in its name field
// it marks a string name instead of a number.
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
// Thirteen 32-bit fields.
constexpr std::size_t kFixedFileInfoBytes = 52;

// Little-endian reads that fail past the end.
class LittleEndian {
public:
    // The span is not a copy: the bytes must outlive the reader.
    explicit LittleEndian(std::span<const std::uint8_t> data) : m_data(data) {}
    std::optional<std::uint16_t> u16(std::uint64_t at) const
    {
        // The first test keeps the subtraction from wrapping. With 10 bytes, offset 8 can be read
        // and offset 9 cannot.
        if (at > m_data.size() || m_data.size() - at < 2)
            return std::nullopt;
        return static_cast<std::uint16_t>(m_data[at] | (m_data[at + 1] << 8));
    }
    std::optional<std::uint32_t> u32(std::uint64_t at) const
    {
        if (at > m_data.size() || m_data.size() - at < 4)
            return std::nullopt;
        // Each byte is widened before its shift; as a promoted int, a high byte of 0x80 or more
        // would be shifted into the sign bit.
        return std::uint32_t(m_data[at]) | (std::uint32_t(m_data[at + 1]) << 8) | (std::uint32_t(m_data[at + 2]) << 16)
             | (std::uint32_t(m_data[at + 3]) << 24);
    }
    std::size_t size() const { return m_data.size(); }

private:
    std::span<const std::uint8_t> m_data;
};

struct Section {
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
};

// The file offset of `length` bytes at the relative virtual address, when
// they lie inside one section's raw data and inside the file.
std::optional<std::uint64_t> fileOffset(const std::vector<Section>& sections, std::uint32_t rva, std::uint64_t length,
                                        std::size_t fileSize)
{
    for (const Section& s : sections) {
        if (rva < s.virtualAddress)
            continue;
        // With a section at address 0x5000 and raw offset 0x3000, address 0x5010 is 0x10 bytes in
        // and lies at 0x3010 in the file. The sums are made in 64 bits, so 32-bit values from the
        // file cannot wrap them.
        const std::uint64_t into = std::uint64_t(rva) - s.virtualAddress;
        if (into + length > s.rawSize)
            continue;
        const std::uint64_t at = std::uint64_t(s.rawOffset) + into;
        // A section that claims the range but runs past the file's end settles the answer; later
        // sections are not tried.
        if (at + length > fileSize)
            return std::nullopt;
        return at;
    }
    return std::nullopt;
}

// The entry of a resource directory (at `directory`, an offset into the
// file) with the given id, or its first entry when `id` is empty.
std::optional<std::uint32_t> directoryEntry(const LittleEndian& in, std::uint64_t directory,
                                            std::optional<std::uint32_t> id)
{
    // A directory is a 16-byte header, with the counts of named and numbered entries in its last
    // four bytes, followed by 8-byte entries.
    const auto named = in.u16(directory + 12);
    const auto ids = in.u16(directory + 14);
    if (!named || !ids)
        return std::nullopt;
    const std::uint32_t count = std::uint32_t(*named) + *ids;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t entry = directory + 16 + std::uint64_t(i) * 8;
        const auto name = in.u32(entry);
        const auto target = in.u32(entry + 4);
        if (!name || !target)
            return std::nullopt;
        // The target keeps its top bit, so the caller can tell a subdirectory from a data entry. A
        // string-named entry never matches an id.
        if (!id || (!(*name & kSubdirectoryBit) && *name == *id))
            return *target;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PeFileVersion> readPeFileVersion(std::span<const std::uint8_t> bytes)
{
    const LittleEndian in(bytes);
    // 64 bytes hold the whole DOS header, including the field at 0x3C that points to the PE
    // signature.
    if (bytes.size() < 64 || bytes[0] != 'M' || bytes[1] != 'Z')
        return std::nullopt;
    const auto peAt = in.u32(0x3C);
    // A failed read is an empty optional and never equals the expected value, so one comparison
    // checks both bounds and content.
    if (!peAt || in.u32(*peAt) != std::optional<std::uint32_t>(0x00004550))  // "PE\0\0"
        return std::nullopt;
    const std::uint64_t coff = std::uint64_t(*peAt) + 4;
    const auto sectionCount = in.u16(coff + 2);
    const auto optionalSize = in.u16(coff + 16);
    if (!sectionCount || !optionalSize)
        return std::nullopt;
    const std::uint64_t optional = coff + 20;
    const auto magic = in.u16(optional);
    if (!magic)
        return std::nullopt;
    // The two magic values are PE32 and PE32+; the wider fields of the latter move the directory
    // count 16 bytes further on.
    std::uint64_t directoryCountAt = 0;
    if (*magic == 0x10B)
        directoryCountAt = optional + 92;
    else if (*magic == 0x20B)
        directoryCountAt = optional + 108;
    else
        return std::nullopt;
    const auto directoryCount = in.u32(directoryCountAt);
    // The resource table is the third directory, so three 8-byte entries must exist and lie inside
    // the optional header. For PE32 that takes 92 + 4 + 24 = 120 bytes.
    if (!directoryCount || *directoryCount < 3 || directoryCountAt + 4 + 3 * 8 > optional + *optionalSize)
        return std::nullopt;
    const auto resourceRva = in.u32(directoryCountAt + 4 + 2 * 8);
    if (!resourceRva || *resourceRva == 0)
        return std::nullopt;

    std::vector<Section> sections;
    // The section table starts where the optional header's declared size ends, with 40 bytes per
    // section.
    const std::uint64_t table = optional + *optionalSize;
    for (std::uint32_t i = 0; i < *sectionCount; ++i) {
        const std::uint64_t at = table + std::uint64_t(i) * 40;
        const auto virtualSize = in.u32(at + 8);
        const auto virtualAddress = in.u32(at + 12);
        const auto rawSize = in.u32(at + 16);
        const auto rawOffset = in.u32(at + 20);
        if (!virtualSize || !virtualAddress || !rawSize || !rawOffset)
            return std::nullopt;
        sections.push_back({*virtualAddress, *virtualSize, *rawSize, *rawOffset});
    }

    // The resource tree: type (RT_VERSION), then name and language (the
    // first of each); the offsets inside it are relative to its root.
    const auto root = fileOffset(sections, *resourceRva, 16, bytes.size());
    if (!root)
        return std::nullopt;
    const auto typeEntry = directoryEntry(in, *root, kResourceTypeVersion);
    if (!typeEntry || !(*typeEntry & kSubdirectoryBit))
        return std::nullopt;
    // The mask leaves the offset from the root: a target of 0x80000018 leads to root + 0x18.
    const auto nameEntry = directoryEntry(in, *root + (*typeEntry & ~kSubdirectoryBit), std::nullopt);
    if (!nameEntry || !(*nameEntry & kSubdirectoryBit))
        return std::nullopt;
    const auto languageEntry = directoryEntry(in, *root + (*nameEntry & ~kSubdirectoryBit), std::nullopt);
    // The language level must end in a data entry, so here the bit has to be clear.
    if (!languageEntry || (*languageEntry & kSubdirectoryBit))
        return std::nullopt;
    // The data entry itself lies inside the tree, but it names its data by relative virtual
    // address, which needs the section table again.
    const std::uint64_t dataEntry = *root + *languageEntry;
    const auto dataRva = in.u32(dataEntry);
    const auto dataSize = in.u32(dataEntry + 4);
    if (!dataRva || !dataSize)
        return std::nullopt;
    const auto data = fileOffset(sections, *dataRva, *dataSize, bytes.size());
    if (!data)
        return std::nullopt;

    // VS_VERSIONINFO: length, value length, type, "VS_VERSION_INFO" and its
    // terminator in UTF-16, padding to four bytes, then VS_FIXEDFILEINFO.
    const auto blockLength = in.u16(*data);
    const auto valueLength = in.u16(*data + 2);
    if (!blockLength || !valueLength || *blockLength > *dataSize || *valueLength < kFixedFileInfoBytes)
        return std::nullopt;
    static constexpr char kKey[] = "VS_VERSION_INFO";
    // The array's size includes the terminator, so 16 characters are compared, the bytes 6 to 37
    // of the block.
    for (std::size_t i = 0; i < sizeof kKey; ++i) {
        if (in.u16(*data + 6 + i * 2) != std::optional<std::uint16_t>(static_cast<std::uint8_t>(kKey[i])))
            return std::nullopt;
    }
    const std::uint64_t fixed = *data + 40;  // 6 + 32 bytes of key, rounded up to 4
    // Checked against the block's own length, which must therefore be at least 40 + 52 = 92 bytes.
    if (fixed + kFixedFileInfoBytes > *data + *blockLength)
        return std::nullopt;
    if (in.u32(fixed) != std::optional<std::uint32_t>(kFixedFileInfoSignature))
        return std::nullopt;
    const auto mostSignificant = in.u32(fixed + 8);
    if (!mostSignificant)
        return std::nullopt;
    // The high half comes first: 0x001B0002 gives 27 and 2.
    return PeFileVersion{static_cast<std::uint16_t>(*mostSignificant >> 16),
                         static_cast<std::uint16_t>(*mostSignificant & 0xFFFF)};
}

std::optional<PeFileVersion> readPeFileVersionOfFile(const std::string& path)
{
    struct stat info {};
    // Checked before opening: only a regular file within the limit is read, which also bounds the
    // buffer allocated from its size.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxPeFileBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Drops the unread tail when the file gave fewer bytes than stat reported, so the parser never
    // sees the buffer's filler zeros.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return readPeFileVersion(bytes);
}

}  // namespace Kernova::Connectors
