// FontDatabase: finding library fonts by family and PostScript name, and
// storing a manual style override on the font it names.
#include "db/FontDatabase.h"

#include "db/detail/SqlSupport.h"
#include "fontfile/StyleClassWords.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace Kernova {

namespace {

// Library fonts only: neither flagged as system fonts nor inside a font
// folder the operating system manages.
#define USER_LIBRARY_FONT " AND COALESCE(is_system, 0) = 0 AND kernova_os_font_path(file_path) = 0"

// Ends in "WHERE " so that findFontsByName can append a condition, and its columns are read there
// by position. A blank style falls back to the PostScript name and then to 'Regular', a blank full
// name to the family. USER_LIBRARY_FONT follows with " AND", so a condition containing OR needs
// its own parentheses.
const char* const kMatchColumns =
    "SELECT file_path, family_name, postscript_name, "
    "COALESCE(NULLIF(TRIM(style_name), ''), NULLIF(TRIM(postscript_name), ''), "
    "'Regular'), COALESCE(NULLIF(TRIM(full_name), ''), family_name, '') FROM fonts "
    "WHERE ";

using StyleWords::kBareStyleNames;

using Kernova::Text::lowerAscii;

// Does not depend on the locale and accepts negative char values, for which std::isalnum is
// undefined.
bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Removes one trailing style word and the separators before it. If the list holds "Bold", "Futura
// Bold" has its separator at index 6 and is cut to "Futura". A family without such a word comes
// back unchanged.
std::string baseFamily(const std::string& family)
{
    std::string base = family;
    // Offsets found in the lower-case copy are applied to the original, so lowering must keep the
    // length.
    const std::string lower = lowerAscii(base);
    for (std::string_view word : StyleWords::kTrailing) {
        const std::string w = lowerAscii(word);
        // At least one character must remain before the separator, so a name such as "-Bold" is
        // left alone.
        if (lower.size() <= w.size() + 1 || lower.compare(lower.size() - w.size(), w.size(), w) != 0)
            continue;
        // Without a separator the word is part of the name: "Semibold" does not lose its "bold".
        const char separator = lower[lower.size() - w.size() - 1];
        if (separator != ' ' && separator != '-')
            continue;
        base.resize(base.size() - w.size() - 1);
        // Takes off what is left of a wider gap, as in "Futura - Bold". This can empty the result,
        // which is why the caller tests for that.
        while (!base.empty() && (base.back() == ' ' || base.back() == '-' || base.back() == '_'))
            base.pop_back();
        // Only the first match in list order is removed, so an entry that ends another one has to
        // come after it.
        break;
    }
    return base;
}

// Keeps ASCII letters and digits with their case: "Futura PT-Book" gives "FuturaPTBook". A name in
// another script can come out empty, so the caller checks the length.
std::string compactKey(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (isAsciiAlnum(c))
            out += c;
    return out;
}

// Drops only spaces, hyphens and underscores. Other bytes stay, so unlike with compactKey a name
// in another script survives.
std::string compactFamily(const std::string& family)
{
    std::string out;
    for (char c : family)
        if (c != ' ' && c != '-' && c != '_')
            out += c;
    return out;
}

// The leading parts of `text` of at least `minimum` characters, shortest
// first, each ending on a whole UTF-8 character.
std::vector<std::string> leadingParts(const std::string& text, std::size_t minimum)
{
    std::vector<std::string> parts;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx; skipping them means a cut falls only
        // where a character starts.
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        if (continuation)
            continue;
        // At this point `characters` counts the whole characters before i. "Futur" with a minimum
        // of 3 gives "Fut" at i = 3, "Futu" at i = 4 and the full text after the loop; a text of
        // two characters gives nothing.
        if (characters >= minimum)
            parts.push_back(text.substr(0, i));
        ++characters;
    }
    if (characters >= minimum)
        parts.push_back(text);
    return parts;
}

}  // namespace

// Answers from an in-memory map of lower-cased full names to rowids, rebuilt when it is missing,
// reported stale or at odds with the table. It neither locks nor checks the catalogue: the caller
// must hold m_catalogMutex and have seen catalogueReady succeed.
std::vector<int64_t> FontDatabase::rowsWithFullName(const std::string& name)
{
    std::vector<int64_t> rows;
    try {
        SQLite::Database& db = *m_connections->catalog;
        // A cheap fingerprint of the table catches writers that did not say so.
        SQLite::Statement shape(db, "SELECT COUNT(*), COALESCE(MAX(rowid), 0) FROM fonts;");
        const bool shaped = shape.executeStep();
        const int64_t count = shaped ? shape.getColumn(0).getInt64() : -1;
        const int64_t last = shaped ? shape.getColumn(1).getInt64() : -1;
        // The flag is cleared before the rows are read, so a notice arriving during the rebuild
        // stays set for the next call. An update in place changes neither the row count nor the
        // highest rowid, so only this flag reveals it.
        const bool told = m_fullNamesStale.exchange(false);
        if (told || !m_fullNames || m_fullNames->rowCount != count || m_fullNames->lastRowid != last) {
            auto index = std::make_unique<FullNameIndex>();
            SQLite::Statement q(db,
                                "SELECT rowid, full_name FROM fonts;");
            while (q.executeStep()) {
                const SQLite::Column fullName = q.getColumn(1);
                if (fullName.getType() == SQLITE_TEXT)
                    index->rowsByName.emplace(lowerAscii(detail::text(fullName)), q.getColumn(0).getInt64());
            }
            index->rowCount = count;
            index->lastRowid = last;
            m_fullNames = std::move(index);
        }
    } catch (const std::exception& e) {
        // The stale flag is already cleared by now; dropping the index is what makes the next call
        // build it again.
        m_fullNames.reset();
        detail::logFailure("full-name index", e);
        return rows;
    }
    const auto [first, end] = m_fullNames->rowsByName.equal_range(lowerAscii(name));
    for (auto it = first; it != end; ++it)
        rows.push_back(it->second);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Searches in tiers, from exact to loose. Family, PostScript name, family without its style word
// and full name each add matches until the limit is reached; the prefix tiers and the LIKE tier
// run only while nothing at all was found. If a tier fails, the matches gathered so far are
// returned.
std::vector<FontNameMatch> FontDatabase::findFontsByName(const std::string& familyName,
                                                         const std::string& postscriptName, int32_t limit)
{
    std::lock_guard lock(m_catalogMutex);
    std::vector<FontNameMatch> matches;
    if (limit <= 0 || !catalogueReady())
        return matches;
    // A font can satisfy several tiers; its path is listed once, at the place of the first tier
    // that found it.
    std::unordered_set<std::string> seen;
    const auto found = [&] { return static_cast<int32_t>(matches.size()); };

    // Runs one tier; false (logged) ends the whole lookup.
    const auto tier = [&](const std::string& condition, const std::vector<std::string>& values,
                          int32_t rowLimit) -> bool {
        try {
            // The condition is joined into the SQL as text, so it may hold only column names and
            // placeholders written here; names to search for go through `values`.
            auto q = std::make_unique<SQLite::Statement>(
                *m_connections->catalog, std::string(kMatchColumns) + condition + USER_LIBRARY_FONT " LIMIT ?;");
            int index = 1;
            for (const auto& value : values)
                q->bind(index++, value);
            q->bind(index, rowLimit);
            while (found() < limit && q->executeStep()) {
                if (q->getColumn(0).isNull())
                    continue;
                FontNameMatch m;
                m.filePath = detail::text(q->getColumn(0));
                if (!seen.insert(m.filePath).second)
                    continue;
                m.familyName = detail::text(q->getColumn(1));
                m.postscriptName = detail::text(q->getColumn(2));
                m.styleName = detail::text(q->getColumn(3));
                m.fullName = detail::text(q->getColumn(4));
                if (m.styleName.empty())
                    m.styleName = "Regular";
                if (m.fullName.empty())
                    m.fullName = m.familyName;
                matches.push_back(std::move(m));
            }
            return true;
        } catch (const std::exception& e) {
            detail::logFailure("findFontsByName", e);
            return false;
        }
    };

    const bool hasFamily = !familyName.empty();
    const bool hasPostscript = !postscriptName.empty();
    if (hasFamily && !tier("family_name = ? COLLATE NOCASE", {familyName}, limit - found()))
        return matches;
    if (hasPostscript && found() < limit &&
        !tier("postscript_name = ? COLLATE NOCASE", {postscriptName}, limit - found()))
        return matches;
    const std::string base = hasFamily ? baseFamily(familyName) : std::string();
    // Skipped when no style word was removed, since the first tier has already asked for that same
    // name.
    if (hasFamily && found() < limit && !base.empty() && base != familyName &&
        !tier("family_name = ? COLLATE NOCASE", {base}, limit - found()))
        return matches;
    if (hasFamily && found() < limit) {
        // The rows the in-memory index names, checked again against the row
        // itself, so an index a moment old can never give a wrong match.
        std::vector<std::string> values;
        std::string list;
        for (const int64_t rowid : rowsWithFullName(familyName)) {
            list += list.empty() ? "?" : ", ?";
            // Bound as text like the other values; SQLite converts it to a number when comparing
            // it with the integer rowid.
            values.push_back(std::to_string(rowid));
        }
        // Must come after the rowids, because the placeholder for the full name follows the IN
        // list.
        values.push_back(familyName);
        if (!list.empty() &&
            !tier("rowid IN (" + list + ") AND full_name = ? COLLATE NOCASE", values,
                  limit - found()))
            return matches;
    }
    // A stored name that begins the asked one ("Futura" for "Futura PT
    // Book"): each leading part of three characters or more is looked up in
    // the name's index, instead of testing every row.
    const auto beginsAskedName = [&](const char* column, const std::string& asked) {
        // "Futura PT Book" has 14 characters and gives 12 parts, from "Fut" up to the whole name;
        // the fourth, "Futura", is the one that finds a family stored as "Futura".
        const std::vector<std::string> prefixes = leadingParts(asked, 3);
        if (prefixes.empty())
            return true;
        std::string list;
        for (std::size_t i = 0; i < prefixes.size(); ++i)
            list += i ? ", ?" : "?";
        return tier(std::string(column) + " COLLATE NOCASE IN (" + list + ")", prefixes, limit - found());
    };
    if (found() == 0 && hasFamily && !beginsAskedName("family_name", familyName))
        return matches;
    // The PostScript name is preferred and the family stands in for it, both without spaces and
    // punctuation. Keys under three characters would yield no leading part.
    const std::string key = compactKey(hasPostscript ? postscriptName : familyName);
    if (found() == 0 && (hasPostscript || hasFamily) && key.size() >= 3 && !beginsAskedName("postscript_name", key))
        return matches;
    const std::string compact = compactFamily(familyName);
    // Here the stored name may be longer than the asked one: "Open Sans" becomes "OpenSans%" and
    // finds "OpenSans-Regular". The result is ignored because no tier follows.
    if (found() == 0 && hasFamily && compact.size() >= 3)
        tier("(family_name LIKE ? OR postscript_name LIKE ?)", {compact + "%", compact + "%"}, limit);
    return matches;
}

// Tries the family first and the PostScript name only if no family matched. pathOut is written
// only when a font is found, so on false it keeps the caller's value.
bool FontDatabase::checkUserLibraryFont(const std::string& postscriptName, const std::string& familyName,
                                        std::string& pathOut)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    // Returns 1 when found, 0 when not, -1 (logged) when the lookup failed.
    const auto lookup = [&](const char* condition, const std::string& value) -> int {
        try {
            auto q = std::make_unique<SQLite::Statement>(*m_connections->catalog,
                                                         std::string("SELECT file_path FROM fonts WHERE ") +
                                                             condition + USER_LIBRARY_FONT " LIMIT 1;");
            q->bind(1, value);
            if (q->executeStep() && !q->getColumn(0).isNull()) {
                pathOut = detail::text(q->getColumn(0));
                return 1;
            }
            return 0;
        } catch (const std::exception& e) {
            detail::logFailure("checkUserLibraryFont", e);
            return -1;
        }
    };
    if (!familyName.empty()) {
        const int r = lookup("family_name = ? COLLATE NOCASE", familyName);
        // A hit and a failed query both end the search here; only a clean miss goes on to the
        // PostScript name.
        if (r != 0)
            return r > 0;
    }
    const std::string lower = lowerAscii(postscriptName);
    // A PostScript name that is just a style word says nothing about which font is meant, so it is
    // not looked up. The list has to be in lower case to match.
    const bool bareStyle = std::find(kBareStyleNames.begin(), kBareStyleNames.end(), lower) != kBareStyleNames.end();
    if (!postscriptName.empty() && !bareStyle)
        return lookup("postscript_name = ? COLLATE NOCASE", postscriptName) > 0;
    return false;
}

#undef USER_LIBRARY_FONT

// Picks the font by PostScript name, or by family and style together if that gives no path. Unlike
// the lookups above, it does not leave out system fonts.
bool FontDatabase::applyManualStyleOverride(const ManualStyleOverride& o)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    try {
        std::string path;
        if (!o.postscriptName.empty()) {
            SQLite::Statement q(*m_connections->catalog, "SELECT file_path FROM fonts WHERE postscript_name = ? LIMIT 1;");
            q.bind(1, o.postscriptName);
            if (q.executeStep())
                path = detail::text(q.getColumn(0));
        }
        if (path.empty() && !o.familyName.empty()) {
            SQLite::Statement q(*m_connections->catalog,
                                "SELECT file_path FROM fonts WHERE family_name = ? AND style_name = ? LIMIT 1;");
            q.bind(1, o.familyName);
            q.bind(2, o.styleName);
            if (q.executeStep())
                path = detail::text(q.getColumn(0));
        }
        // Without a matching font nothing is stored, and the caller gets false just as it does
        // after an error.
        if (path.empty())
            return false;
        // The closing 1 is the source of a user's decision, which the upsert in kPutRow keeps when
        // a later scan rewrites the row.
        return updateFontClassificationAndProperties(path, o.classification, o.propWeight, o.propWidth,
                                                     o.propXHeight, o.propContrast, o.propCase, o.isMonospace,
                                                     1.0f, 1);
    } catch (const std::exception& e) {
        detail::logFailure("applyManualStyleOverride", e);
        return false;
    }
}

}  // namespace Kernova
