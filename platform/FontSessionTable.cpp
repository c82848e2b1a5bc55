/*
 * Keeps per-path load counts in maps, with one mutex guarding them and the call total. A path has
 * an entry in m_counts only while its count is above zero.
 */
#include "platform/FontSessionTable.h"

#include <filesystem>

namespace Kernova::Platform {

int InMemoryFontSessionTable::load(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    // Counted before the checks, so refused loads are included.
    ++m_loadCalls;
    std::error_code ec;
    // The length test comes first because size() - 4 would wrap around for shorter paths.
    const bool bad = path.size() >= 4 && path.compare(path.size() - 4, 4, ".bad") == 0;
    if (bad || !std::filesystem::is_regular_file(path, ec))
        return 0;
    ++m_counts[path];
    const auto faces = m_faces.find(path);
    return faces == m_faces.end() ? 1 : faces->second;
}

bool InMemoryFontSessionTable::unload(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_counts.find(path);
    if (it == m_counts.end())
        return false;
    // Two loads need two unloads; a third finds no entry and returns false.
    if (--it->second == 0)
        m_counts.erase(it);
    return true;
}

int InMemoryFontSessionTable::loadCount(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_counts.find(path);
    return it == m_counts.end() ? 0 : it->second;
}

void InMemoryFontSessionTable::setFaceCount(const std::string& path, int faces)
{
    std::lock_guard lock(m_mutex);
    m_faces[path] = faces;
}

int InMemoryFontSessionTable::totalLoadCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_loadCalls;
}

}  // namespace Kernova::Platform
