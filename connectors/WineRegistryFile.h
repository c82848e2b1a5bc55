#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Kernova::Connectors {

// A read-only view of one of Wine's registry files (system.reg holds the
// machine's keys, user.reg the user's), in Wine's text format:
//
//   [Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Illustrator.exe] 1700000000
//   @="C:\\Program Files\\Adobe\\...\\Illustrator.exe"
//   "Path"="C:\\Program Files\\Adobe\\..."
//
// Only string values are kept ("..." and str(2):"..."); numbers, binary
// data, comments and meta lines are skipped. The text is outside input: any
// byte sequence gives some (maybe empty) result, never a crash, and a file
// over kMaxFileBytes is refused without being read. Key and value names are
// compared without regard to ASCII case, as Windows does.
class WineRegistryFile {
public:
    static constexpr std::int64_t kMaxFileBytes = 64LL * 1024 * 1024;

    static WineRegistryFile parse(std::string_view text);
    // Reads and parses the file; nullopt with a reason when it is missing,
    // unreadable or larger than kMaxFileBytes.
    static std::optional<WineRegistryFile> load(const std::string& path, std::string* error);

    // The UTF-8 text of the value (an empty name: the key's default value,
    // written "@"); empty when the key or the value is absent.
    std::string value(std::string_view keyPath, std::string_view name) const;
    // The names of the key's direct subkeys, in the order the file first
    // mentions them (a subkey may only appear as part of a deeper key).
    std::vector<std::string> subkeys(std::string_view keyPath) const;
    std::size_t keyCount() const { return m_keys.size(); }

private:
    struct Key {
        std::string path;  // as written, "\" between the parts
        std::unordered_map<std::string, std::string> values;  // lower-case name -> text
    };
    std::vector<Key> m_keys;
    std::unordered_map<std::string, std::size_t> m_index;  // lower-case path -> m_keys index
};

}  // namespace Kernova::Connectors
