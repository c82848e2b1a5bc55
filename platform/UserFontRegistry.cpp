/*
 * Keeps font names and their paths in an ordered list in memory, each entry marked as the
 * program's own or foreign, and collects the full list of a registry through enumValue. The
 * methods of the in-memory class hold one mutex for their whole call. Writing and deleting test
 * the mark before they touch an entry, so foreign values stay as they are.
 */
#include "platform/UserFontRegistry.h"

#include <algorithm>

namespace Kernova::Platform {

std::vector<RegistryValue> UserFontRegistry::values() const
{
    std::vector<RegistryValue> all;
    RegistryValue v;
    // The first index that is refused ends the list, so an unavailable in-memory registry gives an
    // empty one.
    for (std::size_t i = 0; enumValue(i, v); ++i)
        all.push_back(v);
    return all;
}

bool InMemoryUserFontRegistry::isAvailable() const
{
    std::lock_guard lock(m_mutex);
    return m_available;
}

bool InMemoryUserFontRegistry::enumValue(std::size_t index, RegistryValue& out) const
{
    std::lock_guard lock(m_mutex);
    if (!m_available || index >= m_values.size())
        return false;
    out = m_values[index];
    return true;
}

std::optional<RegistryValue> InMemoryUserFontRegistry::value(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    // The first match wins; addForeignValue does not check whether the name is already there.
    for (const auto& v : m_values)
        if (v.name == name)
            return v;
    return std::nullopt;
}

bool InMemoryUserFontRegistry::writeOwnValue(const std::string& name, const std::string& data)
{
    std::lock_guard lock(m_mutex);
    if (!m_available)
        return false;
    // An own value is replaced in place and keeps its index, while a foreign one stops the write.
    for (auto& v : m_values) {
        if (v.name == name) {
            if (!v.ours)
                return false;
            v.data = data;
            return true;
        }
    }
    m_values.push_back({name, data, true});
    return true;
}

bool InMemoryUserFontRegistry::deleteOwnValue(const std::string& name, const std::string& data)
{
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_values.begin(), m_values.end(), [&](const RegistryValue& v) {
        return v.name == name && v.ours && v.data == data;
    });
    if (!m_available || it == m_values.end())
        return false;
    m_values.erase(it);
    return true;
}

void InMemoryUserFontRegistry::addForeignValue(const std::string& name, const std::string& data)
{
    std::lock_guard lock(m_mutex);
    m_values.push_back({name, data, false});
}

void InMemoryUserFontRegistry::setAvailable(bool available)
{
    std::lock_guard lock(m_mutex);
    m_available = available;
}

}  // namespace Kernova::Platform
