#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Kernova {

enum class FileLoad { Ok, CannotOpen, Failed };

// The bytes of one font file in memory, as the parser sees them: a span of
// the file's full size.
//
// Small files are read whole. A large file (above kSparseLoadAboveBytes) is
// laid out in a zero-filled anonymous mapping of its size, and only the parts
// the parser and the property extractor read are filled in: the header and
// table directory of the first face, and of its tables at most what those
// readers look at (the fixed-size tables whole, name up to 1 MiB, cmap up to
// 4 MiB, loca up to 512 KiB, the COLR header and record arrays, the SVG header
// and document count). CJK collections of 20 MiB and more are mostly outline
// data that is never looked at, and a table record may claim any length up to
// 50 MiB; reading either would cost far more than the parse. A file whose
// wanted parts add up to more than half of it is read whole instead.
//
// A loaded file belongs to the thread that loaded it: small files are read
// into a buffer the thread reuses, which is handed back when the object goes.
class LoadedFontFile {
public:
    static constexpr uint64_t kSparseLoadAboveBytes = 4u << 20;

    LoadedFontFile() = default;
    ~LoadedFontFile();
    LoadedFontFile(const LoadedFontFile&) = delete;
    LoadedFontFile& operator=(const LoadedFontFile&) = delete;

    // Loads a regular file of `minimumSize` bytes to `maximumSize` bytes. Files
    // larger than `sparseAbove` bytes are read in parts (UINT64_MAX: never).
    FileLoad load(const std::string& path, uint64_t minimumSize, uint64_t maximumSize,
                  uint64_t sparseAbove = kSparseLoadAboveBytes);

    std::span<const uint8_t> bytes() const { return {m_data, m_size}; }
    // True when only the wanted parts were read.
    bool isSparse() const { return m_sparse; }

private:
    void release();
    bool readWhole(int fd);
    bool readWantedParts(int fd);

    uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
    bool m_borrowed = false;  // m_data is this thread's reusable buffer
    bool m_sparse = false;
};

}  // namespace Kernova
