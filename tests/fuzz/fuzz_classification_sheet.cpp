// libFuzzer target for the classification sample sheet: every input is
// written to a scratch file and drawn as a sheet, so hostile character maps,
// glyph boxes, bitmap strikes and colour tables reach its checks. The replay
// program runs the committed font seeds and the generated fixture fonts
// under AddressSanitizer in every test run.
#include "analysis/ClassificationSheet.h"
#include "tests/fuzz/ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const std::string& scratchPath() { return Kernova::Fuzz::scratchFilePath("sheet-fuzz", ".ttf"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static FT_Library library = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    std::FILE* f = std::fopen(scratchPath().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::vector<uint8_t> sheet;
    bool latin = false, mono = false;
    if (Kernova::renderClassificationSheet(library, scratchPath(), sheet, latin, mono) && sheet.size() != 224 * 224)
        __builtin_trap();
    return 0;
}
