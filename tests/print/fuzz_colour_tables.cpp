// libFuzzer target for the colour-table probe, which reads the table
// directory of any file the print studio is given: every input gives an
// answer without reading past the bytes.

#include "print/ColorTableDirectory.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // The probe reads at most the first 2048 bytes of a file.
    const std::size_t n = size < 2048 ? size : 2048;
    (void)Kernova::tableDirectoryListsColour(std::span<const uint8_t>(data, n));
    return 0;
}
