#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Kernova {

enum class FileLoad { Ok, CannotOpen, Failed };

// The bytes of one font file in memory, as the parser sees them: a span of
// the file's full size.
//
// The file is opened once, its size and type are taken once from the open
// file, and its bytes are read in one pass. Small files (up to
// kSparseLoadAboveBytes) are read whole in one read. A larger file is laid
// out in a zero-filled region of its size, and only the parts the parser and
// the property extractor read are filled in, in offset order and a few reads:
// the header and table directory of the first face, and of its tables at most
// what those readers look at (the fixed-size tables whole, name up to 1 MiB,
// cmap up to 4 MiB, loca up to 512 KiB, the COLR header and record arrays, the
// SVG header and document count). Most of a font file is outline and layout
// data that is never looked at, and a table record may claim any length up to
// 50 MiB; reading either would cost far more than the parse. A file whose
// wanted parts add up to more than half of it is read whole instead.
//
// The bytes live in a buffer or a zero-filled region taken from a pool shared
// by all threads, handed back (the region cleared) when the object goes.
class LoadedFontFile {
public:
    static constexpr uint64_t kSparseLoadAboveBytes = 64u << 10;
    // Buffers of whole reads up to this size are kept for later loads.
    static constexpr uint64_t kReuseBufferUpToBytes = 1u << 20;

    LoadedFontFile();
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
    enum class PartsResult { Done, ReadWhole, Failed };

    void release();
    bool readWhole(int fd);
    PartsResult readWantedParts(int fd);

    uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    struct Memory;
    std::unique_ptr<Memory> m_memory;  // where m_data lives
    bool m_sparse = false;
};

}  // namespace Kernova
