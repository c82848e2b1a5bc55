// libFuzzer target for the WOFF and WOFF2 unwrapping: every input is
// unwrapped as a web font under a small size cap (and as the other kind of
// container, its signature swapped), and what comes out is parsed as the
// font file it claims to be. Built by tests/fuzz/webfont.cmake (fuzz_webfont
// with KERNOVA_FUZZ, replay_webfont always); run by tests/fuzz/run.sh webfont.
#include "fontfile/FontFileParser.h"
#include "fontfile/WebFontDecoder.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

// Small enough that a hostile length costs little memory per input.
constexpr uint64_t kFuzzCap = 16u << 20;

void unwrapAndParse(std::span<const uint8_t> bytes)
{
    const Kernova::UnwrappedWebFont font = Kernova::unwrapWebFont(bytes, kFuzzCap);
    if (font.sfnt.empty())
        return;
    Kernova::FontInfo info;
    Kernova::parseFontBuffer("fuzz.woff", font.sfnt, info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    unwrapAndParse(bytes);
    if (size >= 4) {
        std::vector<uint8_t> other(bytes.begin(), bytes.end());
        other[0] = 'w', other[1] = 'O', other[2] = 'F';
        other[3] = Kernova::webFontFormatOf(bytes) == Kernova::WebFontFormat::Woff ? '2' : 'F';
        unwrapAndParse(other);
    }
    return 0;
}
