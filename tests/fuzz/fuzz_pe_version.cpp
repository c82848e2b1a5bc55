// The version resource of Windows executables over hostile bytes.
#include "connectors/PeFileVersion.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    (void)Kernova::Connectors::readPeFileVersion(std::span<const std::uint8_t>(data, size));
    return 0;
}
