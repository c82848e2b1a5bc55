// libFuzzer target for the glyph browser's own table readers: the character
// map walk and the GSUB ligature map, over face 0 and face 1 of the input as
// a font file and over the input as a bare cmap or GSUB table; then the
// ligature replay on a few sequences of what was read.
//
// Built by tests/fuzz/glyph_tables.cmake (fuzz_glyph_tables with KERNOVA_FUZZ,
// replay_glyph_tables always); run by tests/fuzz/run.sh glyph_tables.

#include "catalog/details/CharacterMap.h"
#include "catalog/details/LigatureMap.h"
#include "fontfile/SfntFace.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void exercise(const std::optional<Kernova::CharacterMap>& map, Kernova::FastGsubData data)
{
    auto shared = std::make_shared<const Kernova::FastGsubData>(std::move(data));
    const auto glyphFor = [&map](uint32_t cp) -> uint16_t { return map ? map->glyphFor(cp) : uint16_t(cp & 0xFF); };
    for (const char* sequence : {"1F468 200D 1F469 200D 1F467", "0023 FE0F 20E3", "66 69", "41 42 43 44 45 46"})
        Kernova::isSequenceSupported(glyphFor, QString::fromLatin1(sequence), shared);
    // Every first glyph with its own components replays to one glyph or less.
    std::size_t budget = 64;
    for (const auto& [first, entries] : shared->map) {
        for (const Kernova::LigatureEntry& e : entries) {
            if (budget-- == 0)
                return;
            std::vector<uint16_t> glyphs{first};
            glyphs.insert(glyphs.end(), e.components.begin(), e.components.end());
            Kernova::applyLigatures(glyphs, shared);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    const Kernova::ByteReader file(bytes);
    for (uint32_t faceIndex : {0u, 1u}) {
        const auto face = Kernova::openSfntFace(bytes, faceIndex);
        if (!face)
            continue;
        exercise(Kernova::CharacterMap::read(file, *face), Kernova::parseFastGsubData(bytes, faceIndex));
    }
    exercise(Kernova::CharacterMap::fromTable(file, 0), Kernova::parseGsubLigatures(file));
    return 0;
}
