#pragma once

// Font files a scan found but could not catalogue, counted by reason, so a
// folder whose files are all skipped can say how many and why.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace Kernova {

class SkippedFiles {
public:
    // Records `path` as skipped, with the reason skipReason gives.
    void add(const std::string& path);
    uint64_t count() const;
    // "3 files skipped: 2 damaged or not a font, 1 could not be read";
    // empty when nothing was skipped.
    std::string summary() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, uint64_t> m_reasons;
    uint64_t m_count = 0;
};

// Why the file at `path` could not be catalogued, in a few words: "could not
// be read", "larger than 200 MB", "web font that could not be unpacked" or
// "damaged or not a font".
std::string skipReason(const std::string& path);

}  // namespace Kernova
