// FontDatabase: whole-catalogue reads of a few columns, for the callers
// that walk every file (backups, the matcher) and need nothing else of it.
// These read only the columns their callers use.
#include "db/FontDatabase.h"

#include "db/detail/SqlSupport.h"

#include <algorithm>

namespace Kernova {

namespace {

// The path, family and style text exactly as the catalogue summary gives
// them (same cuts, same fallback of the style to the PostScript name).
#define IDENTITY_COLUMNS                                                                                       \
    "substr(file_path, 1, 16384), substr(family_name, 1, 4096), "                                             \
    "substr(COALESCE(NULLIF(TRIM(style_name), ''), NULLIF(TRIM(postscript_name), " \
    "''), ''), 1, 4096) "

// Sizes `out` for the whole catalogue; a failed count only loses the hint.
template <typename Row>
void reserveForCatalogue(FontDatabase& db, std::vector<Row>& out)
{
    const int64_t count = db.getCatalogFontCount();
    if (count > 0)
        out.reserve(static_cast<std::size_t>(count));
}

}  // namespace

bool FontDatabase::getFontIdentities(std::vector<FontIdentity>& out)
{
    std::lock_guard lock(m_catalogMutex);
    out.clear();
    if (!catalogueReady())
        return false;
    try {
        reserveForCatalogue(*this, out);
        SQLite::Statement q(*m_connections->catalog,
                            "SELECT " IDENTITY_COLUMNS ", COALESCE(NULLIF(TRIM(postscript_name), ''), '') FROM fonts;");
        while (q.executeStep()) {
            FontIdentity& row = out.emplace_back();
            row.filePath = detail::text(q.getColumn(0));
            row.familyName = detail::text(q.getColumn(1));
            row.styleName = detail::text(q.getColumn(2));
            row.postscriptName = detail::text(q.getColumn(3));
        }
    } catch (const std::exception& e) {
        detail::logFailure("getFontIdentities", e);
        out.clear();
        return false;
    }
    return true;
}

bool FontDatabase::getMatchableFonts(std::vector<FontInfo>& out)
{
    std::lock_guard lock(m_catalogMutex);
    out.clear();
    if (!catalogueReady())
        return false;
    try {
        reserveForCatalogue(*this, out);
        SQLite::Statement q(*m_connections->catalog,
                            "SELECT " IDENTITY_COLUMNS ", substr(format, 1, 64), is_variable, is_color, "
                            "COALESCE(classification, -1), COALESCE(is_system, 0), "
                            "COALESCE(CAST(glyph_count AS INTEGER), 0) FROM fonts;");
        while (q.executeStep()) {
            FontInfo& font = out.emplace_back();
            font.filePath = detail::text(q.getColumn(0));
            font.familyName = detail::text(q.getColumn(1));
            font.styleName = detail::text(q.getColumn(2));
            font.format = detail::text(q.getColumn(3));
            font.isVariable = q.getColumn(4).getInt64() != 0;
            font.isColor = q.getColumn(5).getInt64() != 0;
            font.classification = static_cast<int32_t>(q.getColumn(6).getInt64());
            font.isSystem = q.getColumn(7).getInt64() != 0;
            const int64_t glyphs = q.getColumn(8).getInt64();
            font.glyphCount = glyphs < 1 ? 0u : static_cast<uint32_t>(std::min<int64_t>(glyphs, INT32_MAX));
        }
    } catch (const std::exception& e) {
        detail::logFailure("getMatchableFonts", e);
        out.clear();
        return false;
    }
    return true;
}

}  // namespace Kernova
