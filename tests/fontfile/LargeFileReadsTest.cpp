// Files that declare huge sizes: the parser and the property extractor read
// only the tables they look at, each up to what such a table can use, never
// the whole file. The bytes a call reads are taken from the kernel's count
// for this process (/proc/self/io), so the check does not depend on timing
// or on how memory is reported.
#include "fontfile/ByteReader.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/FontPropertyExtractor.h"
#include "tests/fontfile/SfntBuilder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace Kernova;
using namespace Kernova::Test;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = 1u << 20;

// Bytes this process has read through read() and pread() so far.
uint64_t bytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// `head` followed by a hole up to `size` bytes: a sparse file, cheap on disk.
fs::path sparseFile(const fs::path& path, const Bytes& head, uint64_t size)
{
    writeFile(path, head);
    EXPECT_EQ(::truncate(path.c_str(), off_t(size)), 0);
    return path;
}

// A directory whose records all claim tables just under 50 MiB, spread over
// the file, for every table the parser and the extractor read.
Bytes hugeTableDirectory()
{
    const char* tags[] = {"name", "cmap", "OS/2", "post", "head", "hhea", "maxp", "loca", "COLR", "glyf", "SVG "};
    Bytes b;
    putU32(b, 0x00010000);
    putU16(b, uint16_t(std::size(tags)));
    putU16(b, 0);
    putU16(b, 0);
    putU16(b, 0);
    for (std::size_t i = 0; i < std::size(tags); ++i) {
        putTag(b, tags[i]);
        putU32(b, 0);
        putU32(b, uint32_t(4096 + i * 16 * kMiB));
        putU32(b, 52428799);
    }
    return b;
}

}  // namespace

TEST(LargeFileReads, OnlyTheWantedTablesAreRead)
{
    const fs::path dir = makeTempDir("large-reads");
    const Bytes dejavu = readFile(fixturePath("fonts/DejaVuSans.ttf"));
    const fs::path hugeTables = sparseFile(dir / "huge-tables.ttf", hugeTableDirectory(), 199 * kMiB);
    const fs::path bigFont = sparseFile(dir / "big-font.ttf", dejavu, kMaxFontFileBytes);
    const fs::path smallFont =
        sparseFile(dir / "small-font.ttf", basicFont().build(), LoadedFontFile::kSparseLoadAboveBytes);
    const fs::path mediumFont = sparseFile(dir / "medium-font.ttf", dejavu, 3 * kMiB);

    const auto parse = [](const fs::path& p) {
        FontInfo info;
        return parseFontFile(p.string(), info);
    };
    const auto extract = [](const fs::path& p) {
        FontProperties properties;
        return FontPropertyExtractor::extractFromFile(p.string(), properties);
    };

    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> read;
        fs::path file;
        bool accepted;
        uint64_t atLeast, atMost;  // bytes the call reads
    };
    const std::vector<Case> cases = {
        // A file of the sparse-load size is read whole: the count is live.
        {"parser_small_file_read_whole", parse, smallFont, true, LoadedFontFile::kSparseLoadAboveBytes,
         LoadedFontFile::kSparseLoadAboveBytes + 4096},
        {"extractor_small_file_read_whole", extract, smallFont, true, LoadedFontFile::kSparseLoadAboveBytes,
         LoadedFontFile::kSparseLoadAboveBytes + 4096},
        // Above it, a real font's own tables only, of the 3 MiB.
        {"parser_3_MiB_font", parse, mediumFont, true, 0, 256 * 1024},
        {"extractor_3_MiB_font", extract, mediumFont, true, 0, 256 * 1024},
        // 199 MiB whose records claim 50 MiB tables: each table is read only
        // as far as the readers can use it.
        {"parser_tables_claiming_50_MiB", parse, hugeTables, true, 0, 8 * kMiB},
        {"extractor_tables_claiming_50_MiB", extract, hugeTables, true, 0, 8 * kMiB},
        // A real font followed by a 200 MiB hole: its own tables only.
        {"parser_200_MiB_font", parse, bigFont, true, 0, 2 * kMiB},
        {"extractor_200_MiB_font", extract, bigFont, true, 0, 2 * kMiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t before = bytesReadSoFar();
        EXPECT_EQ(c.read(c.file), c.accepted);
        const uint64_t read = bytesReadSoFar() - before;
        EXPECT_GE(read, c.atLeast);
        EXPECT_LE(read, c.atMost);
    }
}

TEST(LargeFileReads, PartsReadGiveTheSameProperties)
{
    // The extractor over a large file read in parts sees what it sees in the
    // whole bytes.
    const fs::path dir = makeTempDir("large-same");
    const Bytes dejavu = readFile(fixturePath("fonts/DejaVuSans.ttf"));
    const fs::path bigFont = sparseFile(dir / "big-font.ttf", dejavu, kMaxFontFileBytes);

    FontProperties fromFile, fromBytes;
    ASSERT_TRUE(FontPropertyExtractor::extractFromFile(bigFont.string(), fromFile));
    ASSERT_TRUE(FontPropertyExtractor::extractFromMemory(dejavu.data(), dejavu.size(), fromBytes));
    EXPECT_EQ(fromFile.weightClass, fromBytes.weightClass);
    EXPECT_EQ(fromFile.widthClass, fromBytes.widthClass);
    EXPECT_EQ(fromFile.familyClass, fromBytes.familyClass);
    EXPECT_EQ(fromFile.panoseFamilyType, fromBytes.panoseFamilyType);
    EXPECT_EQ(fromFile.panoseSerifStyle, fromBytes.panoseSerifStyle);
    EXPECT_EQ(fromFile.hasUppercase, fromBytes.hasUppercase);
    EXPECT_EQ(fromFile.hasDistinctLowercase, fromBytes.hasDistinctLowercase);
    EXPECT_TRUE(fromFile.hasUppercase);
}

TEST(LargeFileReads, PartsNotReadAreZeroWhateverWasLoadedBefore)
{
    // Two files of one layout: in the first the table at some offset is a
    // name table (read), in the second a glyf table (never read). Loaded one
    // after the other on one thread, the second must show zeros there, not
    // the first file's bytes; loaded both at once, each keeps its own.
    const fs::path dir = makeTempDir("large-zero");
    const Bytes pad(300 * 1024, 0);
    const Bytes named = SfntBuilder().add("name", Bytes(100 * 1024, 0xAB)).add("GPOS", pad).build();
    const Bytes outlines = SfntBuilder().add("glyf", Bytes(100 * 1024, 0xCD)).add("GPOS", pad).build();
    ASSERT_EQ(named.size(), outlines.size());
    const fs::path first = dir / "named.ttf";
    const fs::path second = dir / "outlines.ttf";
    writeFile(first, named);
    writeFile(second, outlines);
    const std::size_t tableAt = ByteReader(named).u32(12 + 8).value_or(0);
    ASSERT_GT(tableAt, 0u);

    const auto countOf = [tableAt](std::span<const uint8_t> bytes, uint8_t value) {
        return std::count(bytes.begin() + tableAt, bytes.begin() + tableAt + 100 * 1024, value);
    };
    // The opening bytes are read with the directory, so the glyf table's
    // first bytes may be there; the rest must be zero.
    const auto unreadOrOwn = [&countOf](std::span<const uint8_t> bytes) {
        return countOf(bytes, 0) + countOf(bytes, 0xCD) == 100 * 1024 && countOf(bytes, 0) > 90 * 1024;
    };
    {
        LoadedFontFile a;
        ASSERT_EQ(a.load(first.string(), 12, kMaxFontFileBytes), FileLoad::Ok);
        ASSERT_TRUE(a.isSparse());
        EXPECT_EQ(countOf(a.bytes(), 0xAB), 100 * 1024);

        LoadedFontFile held;  // loaded while `a` holds this thread's region
        ASSERT_EQ(held.load(second.string(), 12, kMaxFontFileBytes), FileLoad::Ok);
        EXPECT_TRUE(unreadOrOwn(held.bytes()));
        EXPECT_EQ(countOf(a.bytes(), 0xAB), 100 * 1024);
    }
    LoadedFontFile b;
    ASSERT_EQ(b.load(second.string(), 12, kMaxFontFileBytes), FileLoad::Ok);
    ASSERT_TRUE(b.isSparse());
    EXPECT_TRUE(unreadOrOwn(b.bytes()));
    EXPECT_TRUE(std::equal(outlines.begin(), outlines.begin() + 12 + 2 * 16, b.bytes().begin()));
}
