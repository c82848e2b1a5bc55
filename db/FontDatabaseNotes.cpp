// FontDatabase: font notes and the manual style overrides read out for
// backups.
#include "db/FontDatabase.h"

#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

namespace Kernova {

// Returns the notes keyed by font_key. A failure part way drops the rows already read, so the
// caller gets all the notes or none; an empty map can mean no notes, a catalogue that is not ready
// or a failed read.
std::unordered_map<std::string, FontNote> FontDatabase::getAllFontNotes()
{
    std::lock_guard lock(m_catalogMutex);
    std::unordered_map<std::string, FontNote> notes;
    if (!catalogueReady())
        return notes;
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "SELECT font_key, license_category, custom_license, license_url, notes, updated_at FROM "
                            "font_notes;");
        while (q.executeStep()) {
            FontNote n;
            n.fontKey = detail::text(q.getColumn(0));
            n.licenseCategory = detail::text(q.getColumn(1));
            n.customLicense = detail::text(q.getColumn(2));
            n.licenseUrl = detail::text(q.getColumn(3));
            n.notes = detail::text(q.getColumn(4));
            n.updatedAt = q.getColumn(5).getInt64();
            // std::move is only a cast here: the slot is found with n.fontKey before the
            // assignment takes the contents of n.
            notes[n.fontKey] = std::move(n);
        }
    } catch (const std::exception& e) {
        logError(std::string("getAllFontNotes error: ") + e.what());
        notes.clear();
    }
    return notes;
}

// All six columns are written, and a row that conflicts on a unique key is replaced whole, not
// merged. A caller that changes one field must therefore pass the others as well, or their old
// text is lost.
bool FontDatabase::setFontNote(const FontNote& note)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    // A restored note keeps the time it was saved with.
    const int64_t updatedAt = note.updatedAt < 1 ? now() : note.updatedAt;
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "INSERT OR REPLACE INTO font_notes (font_key, license_category, custom_license, "
                            "license_url, notes, updated_at) VALUES (?, ?, ?, ?, ?, ?);");
        q.bind(1, note.fontKey);
        q.bind(2, note.licenseCategory);
        q.bind(3, note.customLicense);
        q.bind(4, note.licenseUrl);
        q.bind(5, note.notes);
        q.bind(6, updatedAt);
        q.exec();
        return true;
    } catch (const std::exception& e) {
        logError(std::string("setFontNote error: ") + e.what());
        return false;
    }
}

// Reads only the rows whose category_source is 1. As with the notes, a failure part way empties
// the list, so a backup never receives a partial one from here.
std::vector<ManualStyleOverride> FontDatabase::getAllManualStyleOverrides()
{
    std::lock_guard lock(m_catalogMutex);
    std::vector<ManualStyleOverride> overrides;
    if (!catalogueReady())
        return overrides;
    try {
        // NULL numbers take the same defaults as the list rows in readRecord: classification -1,
        // the four proportions 1, case and monospace 0. The style differs from the list rows: a
        // blank one stays empty and does not fall back to the PostScript name, so a style of two
        // spaces comes out as empty text. The columns are read below by position, so the select
        // and the reads must change together.
        SQLite::Statement q(*m_connections->catalog,
                            "SELECT postscript_name, family_name, "
                            "COALESCE(NULLIF(TRIM(style_name), ''), ''), "
                            "COALESCE(classification, -1), COALESCE(prop_weight, 1), COALESCE(prop_width, 1), "
                            "COALESCE(prop_xheight, 1), COALESCE(prop_contrast, 1), COALESCE(prop_case, 0), "
                            "COALESCE(is_monospace, 0) FROM fonts WHERE category_source = 1;");
        while (q.executeStep()) {
            ManualStyleOverride o;
            o.postscriptName = detail::text(q.getColumn(0));
            o.familyName = detail::text(q.getColumn(1));
            o.styleName = detail::text(q.getColumn(2));
            o.classification = q.getColumn(3).getInt();
            o.propWeight = q.getColumn(4).getInt();
            o.propWidth = q.getColumn(5).getInt();
            o.propXHeight = q.getColumn(6).getInt();
            o.propContrast = q.getColumn(7).getInt();
            o.propCase = q.getColumn(8).getInt();
            o.isMonospace = q.getColumn(9).getInt64() != 0;
            overrides.push_back(std::move(o));
        }
    } catch (const std::exception& e) {
        logError(std::string("getAllManualStyleOverrides error: ") + e.what());
        overrides.clear();
    }
    return overrides;
}

}  // namespace Kernova
