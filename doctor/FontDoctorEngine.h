#pragma once

// The font doctor's examination and repair of one font file. Stateless: every
// operation takes a UTF-8 path (or an http(s) address for the diagnosis) and
// reports through its result and log lines starting "FontDoctorEngine:".
//
// The diagnosis reads the sfnt header, the table directory and the outline,
// location, header and name tables of the first face, and asks FreeType
// whether it can open that face; the repair fixes the faults that can be
// fixed without guessing (bounding box, PostScript name, checksums), keeps a
// backup and replaces the file only through a synced temporary file renamed
// over it, so the original is never left half-written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kernova {

// Leaves the bytes a vector grows by uninitialised: a font image is filled by
// a read right after it is sized, and zeroing tens of megabytes first would
// cost more than the read.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    using std::allocator<T>::allocator;
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using FontImageBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

struct DiagnosticIssue {
    std::string code;
    std::string title;
    std::string description;
    std::string fix;
};

struct FontDiagnosis {
    std::string filePath;
    std::string familyName;
    std::string format;  // "TTF", "OTF", "WOFF", "WOFF2" or empty
    std::string status;  // "HEALTHY", "REPAIRABLE", "UNRECOVERABLE_FATAL", "WEB_FONT_CONTAINER", "CLOUD_REMOTE_ASSET"
    bool isRepairable = false;
    bool isFatal = false;
    bool isWebFont = false;
    int32_t healthScore = 100;
    std::vector<std::string> findings;
    std::vector<DiagnosticIssue> issues;
    std::vector<std::string> repairActions;
    std::vector<std::string> recommendations;
};

struct SfntTableEntry {
    std::string tag;
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t checksum = 0;  // as stored in the directory
    uint16_t index = 0;     // the record's position in the directory
};

struct SfntHeaderScan {
    FontImageBytes bytes;  // the file's first bytes, at most kMaxFontImageBytes
    uint32_t sfntVersion = 0;    // of the examined face
    uint16_t numTables = 0;
    bool hasTrueTypeOutlines = false;
    bool hasCffOutlines = false;
    bool isWebFont = false;
    std::string webFormat;  // "WOFF" or "WOFF2"
    std::unordered_map<std::string, SfntTableEntry> tables;
    std::string familyName;
    std::string postScriptName;
};

struct RepairAction {
    std::string code;
    std::string title;
    std::string detail;
    bool applied = true;
};

struct RepairReport {
    std::string filePath;
    std::string backupPath;
    std::string familyName;
    std::string status;  // "NO_REPAIR_NEEDED", "UNRECOVERABLE_ABORTED", "HEALED_SUCCESSFULLY", "PARTIALLY_HEALED"
    int healthScoreBefore = 0;
    int healthScoreAfter = 0;
    bool backupCreated = false;
    std::vector<RepairAction> actions;
    std::vector<DiagnosticIssue> issues;
    std::vector<std::string> messages;
    std::string timestamp;  // local time, "%Y-%m-%d %H:%M:%S"
};

namespace FontDoctorEngine {

// A file is read up to this many bytes; the repair refuses larger files.
inline constexpr uint64_t kMaxFontImageBytes = 64ull * 1024 * 1024;
inline constexpr uint32_t kMaxCollectionFaces = 256;
inline constexpr uint16_t kMaxTables = 128;
// Bytes past a font's last table that mark the file as padded with junk,
// when they are also more than the tables themselves.
inline constexpr uint64_t kTrailingDataSlack = 1024 * 1024;

// Examines one file (a local path, or an http(s) address whose local copy is
// examined). Never throws: errors become a fatal diagnosis.
FontDiagnosis diagnose(const std::string& filePath);

// Reads the header, the table directory of the first face and its names.
// False with `error` set to the header message when the file cannot be read
// as an sfnt; `scan` is then not to be used.
bool scanSfntHeader(const std::string& filePath, SfntHeaderScan& scan, std::string& error);

// The local copy of a Google Fonts file address (downloaded into the
// GoogleFonts cache folder when it is not there yet), or `filePath` unchanged
// for a local path or an address that cannot be fetched. Blocking: worker
// threads only.
std::string resolveRemoteFontFile(const std::string& filePath);

// The OpenType checksum of a table: the 32-bit wrapping sum of its big-endian
// words, the last one padded with zero bytes.
uint32_t tableChecksum(const uint8_t* data, std::size_t length);

// Repairs one file in place (see the file comment). Every outcome is in the
// report. `releaseFaces`, when given, lets the renderers' cached faces go
// before each write.
RepairReport repairFont(const std::string& path, bool createBackup = true,
                        const std::function<void()>& releaseFaces = {});

}  // namespace FontDoctorEngine
}  // namespace Kernova
