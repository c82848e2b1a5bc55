// libFuzzer target for the check a downloaded Google font passes before it
// enters the cache: every input gives an answer without reading past the
// bytes.

#include "google/FontFileCheck.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    (void)Kernova::Google::isValidFontData(std::span<const uint8_t>(data, size));
    return 0;
}
