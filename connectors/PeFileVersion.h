#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Kernova::Connectors {

// The fixed file version of a Windows executable, read from its version
// resource: DOS header, PE header, section table, the resource tree's
// RT_VERSION entry and the VS_FIXEDFILEINFO block (signature 0xFEEF04BD)
// at the start of the version data. The bytes are outside input: every
// offset is checked, so damaged or hostile files give nullopt.
struct PeFileVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
};

std::optional<PeFileVersion> readPeFileVersion(std::span<const std::uint8_t> bytes);

// Reads the file (refused above kMaxPeFileBytes) and its version; nullopt
// on any failure. "major.minor" is what the connectors list shows.
constexpr std::int64_t kMaxPeFileBytes = 512LL * 1024 * 1024;
std::optional<PeFileVersion> readPeFileVersionOfFile(const std::string& path);

}  // namespace Kernova::Connectors
