// libFuzzer target for the font file parser: every input is parsed as a font
// file already loaded into memory, handed to the property extractor and the
// name decoder on its own, opened face by face with every table view made
// and walked, and loaded from a file (in parts, as large files are, or whole)
// and parsed again. Built by tests/fuzz/fuzz.cmake (fuzz_parser with
// KERNOVA_FUZZ, replay_parser always); run by tests/fuzz/run.sh.
#include "fontfile/FontFileLoader.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/CollectionFaceParser.h"
#include "fontfile/FontPropertyExtractor.h"
#include "fontfile/NameDecoding.h"
#include "fontfile/SfntFace.h"
#include "fontfile/SfntViews.h"
#include "tests/fuzz/ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace {

const std::string& scratchPath() { return Kernova::Fuzz::scratchFilePath("parser-fuzz", ".ttc"); }

// The view of each table of the face, made from the table its tag names,
// with its records walked.
void walkViews(std::span<const uint8_t> data, const Kernova::SfntFace& face)
{
    using namespace Kernova;
    const ByteReader file(data);
    uint64_t sum = 0;
    for (const auto& record : face.tables) {
        const auto table = face.table(file, record.tag);
        if (!table)
            continue;
        switch (record.tag) {
        case makeTag("head"):
            if (const auto v = HeadTable::from(*table))
                sum += v->unitsPerEm() + uint64_t(v->created());
            break;
        case makeTag("hhea"):
            if (const auto v = HheaTable::from(*table))
                sum += v->numberOfHMetrics();
            break;
        case makeTag("maxp"):
            if (const auto v = MaxpTable::from(*table))
                sum += v->numGlyphs() + (v->trueTypeLimits() ? 1 : 0);
            break;
        case makeTag("OS/2"):
            if (const auto v = Os2Table::from(*table))
                sum += v->usMaxContext() + v->panose(9) + v->ulUnicodeRange(3);
            break;
        case makeTag("name"):
            if (const auto v = NameTable::from(*table))
                v->forEach([&sum](const NameTable::Record& r) { sum += r.bytes.size(); });
            break;
        case makeTag("cmap"):
            if (const auto v = CmapTable::from(*table))
                for (uint32_t i = 0; i < v->numTables(); ++i)
                    if (const auto r = v->encodingRecord(i))
                        sum += v->subtableFormat(*r).value_or(0);
            break;
        case makeTag("fvar"):
            if (const auto v = FvarTable::from(*table)) {
                for (uint32_t i = 0; i < v->axisCount(); ++i)
                    sum += v->axis(i) ? 1 : 0;
                for (uint32_t i = 0; i < v->instanceCount(); ++i)
                    sum += v->instance(i) ? 1 : 0;
            }
            break;
        case makeTag("COLR"):
            if (const auto v = ColrHeader::from(*table))
                sum += v->version1() ? v->version1()->clipListOffset : 0;
            break;
        case makeTag("CPAL"):
            if (const auto v = CpalHeader::from(*table))
                sum += v->colorRecordIndex(0).value_or(0);
            break;
        case makeTag("SVG "):
            if (const auto v = SvgHeader::from(*table))
                sum += v->documentCount().value_or(0);
            break;
        case makeTag("GSUB"):
        case makeTag("GPOS"):
            if (const auto v = LayoutHeader::from(*table))
                sum += v->featureVariationsOffset();
            break;
        default:
            break;
        }
    }
    volatile uint64_t sink = sum;
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Kernova::FontInfo info;
    Kernova::parseFontBuffer("/fuzz/input.ttf", std::span<const uint8_t>(data, size), info);

    const std::span<const uint8_t> bytes(data, size);
    if (const auto first = Kernova::openSfntFace(bytes)) {
        walkViews(bytes, *first);
        for (uint32_t i = 1; i < first->faceCount && i < 4; ++i)
            if (const auto face = Kernova::openSfntFace(bytes, i))
                walkViews(bytes, *face);
    }

    Kernova::FontProperties properties;
    Kernova::FontPropertyExtractor::extractFromMemory(data, size, properties);

    if (size >= 4) {
        const uint16_t platform = data[0] % 4;
        const uint16_t encoding = data[1] % 32;
        const std::string text = Kernova::decodeNameString(data + 2, size - 2, platform, encoding);
        Kernova::cleanNameString(text);
    }

    if (std::FILE* f = std::fopen(scratchPath().c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        // Odd sizes are read in parts, even sizes whole into the reused buffer.
        Kernova::LoadedFontFile file;
        const uint64_t sparseAbove = size % 2 ? 0 : UINT64_MAX;
        if (file.load(scratchPath(), 12, Kernova::kMaxFontFileBytes, sparseAbove) == Kernova::FileLoad::Ok) {
            Kernova::FontInfo parts;
            Kernova::parseFontBuffer("/fuzz/input.ttf", file.bytes(), parts);
        }
        // Every face of a collection, read in parts when the file is large,
        // and a face again by its key.
        std::vector<Kernova::FontInfo> faces;
        Kernova::parseFontFaces(scratchPath(), Kernova::FontInfo{}, faces);
        if (faces.size() > 1) {
            Kernova::FontInfo again;
            Kernova::parseFontFile(faces.back().filePath, again);
        }
    }
    return 0;
}
