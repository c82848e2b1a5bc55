#pragma once

#include <map>
#include <mutex>
#include <string>

namespace Kernova::Platform {

// The session's public font table: a font loaded here is usable by every
// application of the login session until it is unloaded. Loads are counted
// per path; each successful unload drops one, and the font leaves the session
// when the count reaches zero. Paths are the caller's original UTF-8 paths.
class FontSessionTable {
public:
    virtual ~FontSessionTable() = default;

    // Loads the file once more. Returns its number of faces, or 0 when the
    // file cannot be loaded (then nothing changes).
    virtual int load(const std::string& path) = 0;

    // Drops one load of the file; false when there was none to drop.
    virtual bool unload(const std::string& path) = 0;

    // The number of loads the file holds now.
    virtual int loadCount(const std::string& path) const = 0;
};

// In-memory table for unit tests: a file loads when it exists and does not
// end in ".bad"; every file counts as one face unless told otherwise.
class InMemoryFontSessionTable final : public FontSessionTable {
public:
    int load(const std::string& path) override;
    bool unload(const std::string& path) override;
    int loadCount(const std::string& path) const override;

    void setFaceCount(const std::string& path, int faces);
    int totalLoadCalls() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_counts;
    std::map<std::string, int> m_faces;
    int m_loadCalls = 0;
};

}  // namespace Kernova::Platform
