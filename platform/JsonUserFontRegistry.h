#pragma once

#include "platform/UserFontRegistry.h"

#include <filesystem>
#include <mutex>
#include <vector>

namespace Kernova::Platform {

// The user's font registry on Linux: a JSON array of {"data", "name", "ours"}
// objects in the data folder, in insertion order, rewritten whole through a
// temporary file on every change. A file that cannot be read as such an array
// is kept aside (and logged) before anything is written over it.
class JsonUserFontRegistry final : public UserFontRegistry {
public:
    // Default file: <data folder>/font_registry.json.
    explicit JsonUserFontRegistry(std::filesystem::path file = defaultFile());

    static std::filesystem::path defaultFile();

    bool isAvailable() const override;
    bool enumValue(std::size_t index, RegistryValue& out) const override;
    std::optional<RegistryValue> value(const std::string& name) const override;
    bool writeOwnValue(const std::string& name, const std::string& data) override;
    bool deleteOwnValue(const std::string& name, const std::string& data) override;

    const std::filesystem::path& file() const { return m_file; }

private:
    void loadLocked() const;
    bool saveLocked(const std::vector<RegistryValue>& values) const;

    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    mutable bool m_loaded = false;
    mutable std::vector<RegistryValue> m_values;
};

}  // namespace Kernova::Platform
