// libFuzzer target for the font file parser: every input is parsed as a font
// file already loaded into memory, handed to the property extractor and the
// name decoder on its own, and loaded from a file (in parts, as large files
// are, or whole) and parsed again. Built and run by run-parser-fuzz.sh, never by the
// normal build.
#include "fontfile/FontFileLoader.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/FontPropertyExtractor.h"
#include "fontfile/NameDecoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <unistd.h>

namespace {

// One scratch file per fuzzing process, on a memory-backed folder when there is one.
const std::string& scratchPath()
{
    static const std::string path = [] {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/kernova-parser-fuzz-" + std::to_string(getpid()) + ".ttf";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Kernova::FontInfo info;
    Kernova::parseFontBuffer("/fuzz/input.ttf", std::span<const uint8_t>(data, size), info);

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
    }
    return 0;
}
