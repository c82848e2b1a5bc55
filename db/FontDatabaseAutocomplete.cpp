// FontDatabase: the precomputed designer and foundry suggestions.
#include "db/FontDatabase.h"

#include "db/FoundryName.h"
#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

#include <map>

namespace Kernova {

namespace {

#define NOT_A_NAME(expr) "LOWER(TRIM(" expr ")) NOT IN ('unknown', 'n/a', 'none', 'regular', 'undefined')"

const char* const kDesignerRows =
    "INSERT OR REPLACE INTO metadata_autocomplete (type, name, font_count) SELECT 'designer', "
    "TRIM(json_extract(metadata_json, '$.designer')) AS name, COUNT(*) AS cnt FROM fonts WHERE "
    "json_extract(metadata_json, '$.designer') IS NOT NULL AND TRIM(json_extract(metadata_json, '$.designer')) != '' "
    "AND " NOT_A_NAME("json_extract(metadata_json, '$.designer')") " GROUP BY name;";

const char* const kFoundryTexts =
    "SELECT TRIM(json_extract(metadata_json, '$.foundry')), COUNT(*) FROM fonts WHERE json_extract(metadata_json, "
    "'$.foundry') IS NOT NULL AND TRIM(json_extract(metadata_json, '$.foundry')) != '' AND " NOT_A_NAME(
        "json_extract(metadata_json, '$.foundry')") " GROUP BY 1;";

const char* const kVendorTexts =
    "SELECT TRIM(json_extract(metadata_json, '$.vendor')), COUNT(*) FROM fonts WHERE (json_extract(metadata_json, "
    "'$.foundry') IS NULL OR TRIM(json_extract(metadata_json, '$.foundry')) = '') AND json_extract(metadata_json, "
    "'$.vendor') IS NOT NULL AND TRIM(json_extract(metadata_json, '$.vendor')) != '' AND " NOT_A_NAME(
        "json_extract(metadata_json, '$.vendor')") " GROUP BY 1;";

#undef NOT_A_NAME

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
        db.exec(kDesignerRows);
        std::map<std::string, int32_t> foundries;
        for (const char* sql : {kFoundryTexts, kVendorTexts}) {
            SQLite::Statement q(db, sql);
            while (q.executeStep()) {
                const std::string name = normalizeFoundryName(detail::text(q.getColumn(0)));
                if (!name.empty())
                    foundries[name] += static_cast<int32_t>(q.getColumn(1).getInt64());
            }
        }
        SQLite::Statement insert(db,
                                 "INSERT OR REPLACE INTO metadata_autocomplete (type, name, font_count) VALUES "
                                 "('foundry', ?, ?);");
        for (const auto& [name, count] : foundries) {
            insert.bind(1, name);
            insert.bind(2, count);
            insert.exec();
            insert.reset();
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
    return true;
}

void FontDatabase::markSuggestionsStale()
{
    m_suggestionsStale = true;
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
        if (m_suggestionsStale)
            rebuildMetadataAutocomplete();
        readSuggestions(db, "designer", designers);
        readSuggestions(db, "foundry", foundries);
        if (designers.empty() && foundries.empty() && getCatalogFontCount() > 0) {
            rebuildMetadataAutocomplete();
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
