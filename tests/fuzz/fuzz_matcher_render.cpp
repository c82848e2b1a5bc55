// libFuzzer target for the matcher's glyph renderer: every input is taken as
// a font file, and characters and glyph indices of it are drawn into
// matcher rasters at two weights, then fingerprinted. Built and run by
// run-matcher-fuzz.sh, never by the normal build.
#include "matcher/engine/GlyphFingerprinter.h"
#include "matcher/engine/GlyphRenderer.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace {

std::string scratchPath()
{
    static const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return dir + "/kernova-matcher-fuzz-" + std::to_string(getpid()) + ".ttf";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Kernova::GlyphRenderer renderer;
    static const bool ready = Kernova::initGlyphRenderer(renderer);
    if (!ready)
        return 0;
    const std::string path = scratchPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    Kernova::FontInfo font;
    font.filePath = path;
    std::vector<uint64_t> raster;
    for (const float wght : {400.0f, 900.0f})
        for (const int32_t codePoint : std::initializer_list<int32_t>{'A', 'B', 'C', 'g', 0x2605, 0x0628, 0x1F600}) {
            if (Kernova::renderCandidateGlyph(renderer, font, codePoint, raster, wght))
                Kernova::computeGlyphFingerprint(raster, codePoint);
        }
    Kernova::FontInfo none;
    none.filePath = "/nonexistent";
    // Every input is written to the same path: drawing from another path
    // drops the face the renderer keeps, so the next input is read anew.
    Kernova::renderCandidateGlyph(renderer, none, 'A', raster, 400.0f);

    if (FT_Face face = Kernova::createFontFaceWithWeight(renderer, path, 700.0f)) {
        const long glyphs = face->num_glyphs < 24 ? face->num_glyphs : 24;
        for (long g = 0; g < glyphs; ++g)
            Kernova::rasterizeGlyphRun(renderer, face, FT_UInt(g), raster);
        FT_Done_Face(face);
    }
    unlink(path.c_str());
    return 0;
}
