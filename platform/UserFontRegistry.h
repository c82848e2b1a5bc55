#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Kernova::Platform {

// One value of the user's font registry: a face's value name and the font
// file it names. `ours` is true for values this program wrote.
struct RegistryValue {
    std::string name;   // UTF-8, e.g. "DejaVu Sans (TrueType)"
    std::string data;   // the font path exactly as written
    bool ours = false;
};

// The user's font registry: ordered name -> path values, shared with other
// font software. This program writes a value only where the name is free or
// already ours, and deletes only its own values, matched by exact path.
class UserFontRegistry {
public:
    virtual ~UserFontRegistry() = default;

    // False when the store cannot be opened (the key does not open).
    virtual bool isAvailable() const = 0;

    // Values by index, 0, 1, 2, ... until it returns false.
    virtual bool enumValue(std::size_t index, RegistryValue& out) const = 0;

    virtual std::optional<RegistryValue> value(const std::string& name) const = 0;

    // Writes `name` -> `data` as ours. Refused (false) when a value of that
    // name exists that this program did not write, or the store cannot be saved.
    virtual bool writeOwnValue(const std::string& name, const std::string& data) = 0;

    // Deletes `name` only when it is ours and holds exactly `data`.
    virtual bool deleteOwnValue(const std::string& name, const std::string& data) = 0;

    std::vector<RegistryValue> values() const;
};

// In-memory registry for unit tests; `addForeignValue` stands for a value
// written by other software.
class InMemoryUserFontRegistry final : public UserFontRegistry {
public:
    bool isAvailable() const override;
    bool enumValue(std::size_t index, RegistryValue& out) const override;
    std::optional<RegistryValue> value(const std::string& name) const override;
    bool writeOwnValue(const std::string& name, const std::string& data) override;
    bool deleteOwnValue(const std::string& name, const std::string& data) override;

    void addForeignValue(const std::string& name, const std::string& data);
    void setAvailable(bool available);

private:
    mutable std::mutex m_mutex;
    std::vector<RegistryValue> m_values;
    bool m_available = true;
};

}  // namespace Kernova::Platform
