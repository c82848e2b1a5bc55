/*
 * Keeps named font values in a JSON file and answers lookups from a list in memory. Lookups and
 * changes take the mutex, then load the file on first use, so the helpers ending in Locked rely on
 * the caller holding it. A change is made on a copy of the list, saved, and only then put in
 * place.
 */
#include "platform/JsonUserFontRegistry.h"

#include "platform/AtomicFile.h"
#include "platform/DataPaths.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace fs = std::filesystem;

namespace Kernova::Platform {

JsonUserFontRegistry::JsonUserFontRegistry(fs::path file) : m_file(std::move(file)) {}

fs::path JsonUserFontRegistry::defaultFile()
{
    return defaultDataDirectory() / "font_registry.json";
}

void JsonUserFontRegistry::loadLocked() const
{
    if (m_loaded)
        return;
    // Set before reading, so a missing, empty or malformed file is tried only once per object;
    // later outside edits to the file are not seen.
    m_loaded = true;
    m_values.clear();
    const auto text = readWholeFile(m_file);
    if (!text || text->empty())
        return;
    // With exceptions off, bad JSON yields a discarded value, which is not an array and so counts
    // as malformed below.
    const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    bool wellFormed = doc.is_array();
    if (wellFormed) {
        for (const auto& item : doc) {
            // The contains tests come first because indexing a const object with a missing key is
            // undefined. A missing "ours" reads as false, which bars overwriting or deleting the
            // value here.
            if (!item.is_object() || !item.contains("name") || !item["name"].is_string()
                || !item.contains("data") || !item["data"].is_string()
                || (item.contains("ours") && !item["ours"].is_boolean())) {
                wellFormed = false;
                break;
            }
            m_values.push_back({item["name"].get<std::string>(), item["data"].get<std::string>(),
                                item.value("ours", false)});
        }
    }
    if (!wellFormed)
        keepFileAside(m_file, "is not a font registry array");
}

bool JsonUserFontRegistry::saveLocked(const std::vector<RegistryValue>& values) const
{
    nlohmann::json doc = nlohmann::json::array();
    for (const auto& v : values)
        doc.push_back({{"data", v.data}, {"name", v.name}, {"ours", v.ours}});
    std::string text;
    // dump throws on invalid UTF-8 before the disk is touched, so the old file stays as it was.
    try {
        text = doc.dump(2);
    } catch (const nlohmann::json::exception&) {
        return false;  // a name or path that is not UTF-8
    }
    std::error_code ec;
    fs::create_directories(m_file.parent_path(), ec);
    return writeFileAtomically(m_file, text);
}

bool JsonUserFontRegistry::isAvailable() const
{
    std::error_code ec;
    fs::create_directories(m_file.parent_path(), ec);
    return fs::is_directory(m_file.parent_path(), ec);
}

// Deleting shifts later values down: once index 0 of three is removed, the old index 1 is found at
// 0.
bool JsonUserFontRegistry::enumValue(std::size_t index, RegistryValue& out) const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (index >= m_values.size())
        return false;
    out = m_values[index];
    return true;
}

std::optional<RegistryValue> JsonUserFontRegistry::value(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    for (const auto& v : m_values)
        if (v.name == name)
            return v;
    return std::nullopt;
}

bool JsonUserFontRegistry::writeOwnValue(const std::string& name, const std::string& data)
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    std::vector<RegistryValue> next = m_values;
    const auto it = std::find_if(next.begin(), next.end(),
                                 [&](const RegistryValue& v) { return v.name == name; });
    if (it == next.end()) {
        next.push_back({name, data, true});
    } else {
        if (!it->ours)
            return false;
        // Unchanged data succeeds without rewriting the file.
        if (it->data == data)
            return true;
        it->data = data;
    }
    if (!saveLocked(next))
        return false;
    m_values = std::move(next);
    return true;
}

// Name, data and ownership must all match, so a value whose data has changed since is kept.
bool JsonUserFontRegistry::deleteOwnValue(const std::string& name, const std::string& data)
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    std::vector<RegistryValue> next = m_values;
    const auto it = std::find_if(next.begin(), next.end(), [&](const RegistryValue& v) {
        return v.name == name && v.ours && v.data == data;
    });
    if (it == next.end())
        return false;
    next.erase(it);
    if (!saveLocked(next))
        return false;
    m_values = std::move(next);
    return true;
}

}  // namespace Kernova::Platform
