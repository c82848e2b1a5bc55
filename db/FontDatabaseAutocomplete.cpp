// FontDatabase: the precomputed designer and foundry suggestions.
#include "db/FontDatabase.h"

#include "db/FoundryName.h"
#include "db/detail/SqlSupport.h"
#include "platform/AsciiText.h"
#include "platform/Logger.h"

#include <map>
#include <optional>
#include <utility>

namespace Kernova {

namespace {

// The three document members behind the suggestions, from their columns
// (QueriedColumns.h), in one pass over the catalogue.
const char* const kSuggestionMembers =
    "SELECT substr(designer, 1, 4096), "
    "substr(foundry, 1, 4096), "
    "substr(vendor, 1, 4096) FROM fonts;";

// A member as SQLite's TRIM(x) gives it: spaces removed at both ends; null
// when absent.
std::optional<std::string> trimmedMember(const SQLite::Column& column)
{
    if (column.isNull())
        return std::nullopt;
    std::string text = detail::text(column);
    const auto begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return std::string();
    const auto end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

// A non-empty name that is not one of the placeholder words (compared with
// ASCII letters lowered).
bool isName(const std::string& trimmed)
{
    if (trimmed.empty())
        return false;
    const std::string lower = Text::lowerAscii(trimmed);
    for (const char* word : {"unknown", "n/a", "none", "regular", "undefined"})
        if (lower == word)
            return false;
    return true;
}

void readSuggestions(SQLite::Database& db, const char* type, std::vector<AutocompleteEntry>& out)
{
    SQLite::Statement q(db,
                        "SELECT name, font_count FROM metadata_autocomplete WHERE type = ? ORDER BY font_count DESC, "
                        "name ASC;");
    q.bind(1, type);
    while (q.executeStep()) {
        AutocompleteEntry e{detail::text(q.getColumn(0)), static_cast<int32_t>(q.getColumn(1).getInt64())};
        if (!e.name.empty())
            out.push_back(std::move(e));
    }
}

}  // namespace

bool FontDatabase::rebuildMetadataAutocomplete()
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    SQLite::Database& db = *m_connections->catalog;
    const SearchNeutralWrite neutral(*this);
    // Cleared first; a failed build marks it again so the next request retries.
    m_suggestionsStale = false;
    try {
        db.exec("BEGIN IMMEDIATE TRANSACTION;");
    } catch (const std::exception& e) {
        logError(std::string("rebuildMetadataAutocomplete BEGIN error: ") + e.what());
        m_suggestionsStale = true;
        return false;
    }
    try {
        db.exec("DELETE FROM metadata_autocomplete;");
        // Designers as the fonts state them, trimmed; foundries in their
        // canonical form, a font without a foundry contributing its vendor.
        std::map<std::string, int32_t> designers;
        std::map<std::string, int32_t> foundryTexts;
        {
            SQLite::Statement q(db, kSuggestionMembers);
            while (q.executeStep()) {
                if (const auto designer = trimmedMember(q.getColumn(0)); designer && isName(*designer))
                    ++designers[*designer];
                const auto foundry = trimmedMember(q.getColumn(1));
                if (foundry && !foundry->empty()) {
                    if (isName(*foundry))
                        ++foundryTexts[*foundry];
                } else if (const auto vendor = trimmedMember(q.getColumn(2)); vendor && isName(*vendor)) {
                    ++foundryTexts[*vendor];
                }
            }
        }
        std::map<std::string, int32_t> foundries;
        for (const auto& [text, count] : foundryTexts) {
            const std::string name = normalizeFoundryName(text);
            if (!name.empty())
                foundries[name] += count;
        }
        SQLite::Statement insert(db,
                                 "INSERT OR REPLACE INTO metadata_autocomplete (type, name, font_count) VALUES (?, "
                                 "?, ?);");
        for (const auto& [type, names] : {std::pair<const char*, const std::map<std::string, int32_t>&>{"designer",
                                                                                                        designers},
                                          {"foundry", foundries}}) {
            for (const auto& [name, count] : names) {
                insert.bind(1, type);
                insert.bind(2, name);
                insert.bind(3, count);
                insert.exec();
                insert.reset();
            }
        }
    } catch (const std::exception& e) {
        logError(std::string("rebuildMetadataAutocomplete exception: ") + e.what());
        detail::tryExec(db, "ROLLBACK;");
        m_suggestionsStale = true;
        return false;
    }
    try {
        db.exec("COMMIT;");
    } catch (const std::exception& e) {
        logError(std::string("rebuildMetadataAutocomplete COMMIT error: ") + e.what());
        detail::tryExec(db, "ROLLBACK;");
        m_suggestionsStale = true;
        return false;
    }
    logInfo("Rebuilt metadata_autocomplete table successfully with normalized foundries.");
    // The write emptied the list readers' page caches, and a load asks for
    // it: the load's first window finds them filled again.
    warmListReaders();
    return true;
}

void FontDatabase::markSuggestionsStale()
{
    m_suggestionsStale = true;
    m_fullNamesStale = true;
}

bool FontDatabase::getMetadataAutocomplete(std::vector<AutocompleteEntry>& designers,
                                           std::vector<AutocompleteEntry>& foundries)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    designers.clear();
    foundries.clear();
    try {
        SQLite::Database& db = *m_connections->catalog;
        // The stored suggestions follow the catalogue: rows written or
        // removed since the last build make the next request rebuild them.
        // A failed rebuild is logged; the suggestions stored before are read.
        if (m_suggestionsStale)
            (void)rebuildMetadataAutocomplete();
        readSuggestions(db, "designer", designers);
        readSuggestions(db, "foundry", foundries);
        if (designers.empty() && foundries.empty() && getCatalogFontCount() > 0) {
            (void)rebuildMetadataAutocomplete();
            readSuggestions(db, "designer", designers);
            readSuggestions(db, "foundry", foundries);
        }
        return true;
    } catch (const std::exception& e) {
        logError(std::string("getMetadataAutocomplete exception: ") + e.what());
        return false;
    }
}

}  // namespace Kernova
