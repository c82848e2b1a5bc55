#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kernova {

// Read-only access to a font file by absolute positions, for the readers that
// look at a few tables without loading the whole file. Every read seeks to its
// own position, so a short read affects only the caller that made it. Reads
// never allocate more than the file can still deliver.
class FontFileStream {
public:
    // Opens `path` (UTF-8) for binary reading when it is a regular file;
    // test isOpen() afterwards.
    explicit FontFileStream(const std::string& path);

    bool isOpen() const { return m_file != nullptr; }
    // The size of the open file when it was opened.
    uint64_t size() const { return m_size; }

    // Up to `length` bytes from `offset`: shorter when the file ends first or
    // a read fails, empty when the offset lies past the end.
    std::vector<uint8_t> read(uint64_t offset, uint64_t length) const;

    // Exactly `length` bytes from `offset`, or nothing.
    std::optional<std::vector<uint8_t>> readExact(uint64_t offset, uint64_t length) const;

    // The size reported by the file system for `path`, or nothing when it
    // cannot be taken (missing file, not a regular file).
    static std::optional<uint64_t> fileSize(const std::string& path);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> m_file;
    uint64_t m_size = 0;
};

// A font file opened for reading, with the size the file system reported.
struct OpenedFontFile {
    FontFileStream file;
    uint64_t size = 0;
};

// Opens `path` when it is a regular file of at least `minimumSize` bytes;
// nothing otherwise.
std::optional<OpenedFontFile> openFontFile(const std::string& path, uint64_t minimumSize);

}  // namespace Kernova
