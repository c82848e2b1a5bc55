#pragma once

// The Google Fonts catalogue as the backups need it: the set of family
// names, and every variant's download addresses (and their file names) mapped
// to the family and variant. Filled once per process from the catalogue
// compiled into the program, then only read.

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace Kernova::Backup {

class GoogleCatalogIndex {
public:
    struct Variant {
        std::string family;
        std::string name;
    };

    // The process-wide index over ":/Data/google_fonts_catalog.json".
    static GoogleCatalogIndex& shared();

    // Loads the catalogue resource once; a failed load is tried again on the
    // next call. Any thread.
    void ensureLoaded();
    // Fills the index from a catalogue document (a JSON array of family
    // entries). False, with the entries read so far kept, when it does not
    // parse or has the wrong shape.
    bool loadFromDocument(std::string_view json);
    bool isLoaded() const;

    // `lowerFamily` as Text::lowerAscii gives it.
    bool hasFamily(const std::string& lowerFamily) const;
    // The variant of an address (exact), else of a file name lower-cased
    // with full Unicode lower-casing; null when unknown.
    const Variant* findVariant(const std::string& address) const;

    // Unicode lower-casing of a UTF-8 text.
    static std::string unicodeLower(std::string_view text);

private:
    mutable std::mutex m_mutex;
    bool m_loaded = false;
    std::unordered_set<std::string> m_families;
    std::unordered_map<std::string, Variant> m_variants;
};

}  // namespace Kernova::Backup
