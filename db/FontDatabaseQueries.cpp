// FontDatabase: the catalogue list queries and the family-name page.
#include "db/FontDatabase.h"

#include "db/FontSearchIndex.h"
#include "db/SearchRule.h"
#include "db/detail/SqlSupport.h"
#include "platform/AsciiText.h"
#include "platform/Logger.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace Kernova {

namespace {

// Every list row, read from the row's columns (the document's queried
// members among them). Texts are cut to lengths no real font reaches (paths
// 16 KiB, names 4 KiB) as they are read (readRecord), so a catalogue written
// by hand or by an older version never hands the views an unbounded string.
const char* const kRowQuery =
    "SELECT file_path, family_name, COALESCE(NULLIF(TRIM(style_name), ''), NULLIF(TRIM(postscript_name), ''), ''), "
    "format, is_variable, is_color, file_size, last_write_time, casing, classification, prop_weight, prop_width, "
    "prop_xheight, prop_contrast, prop_case, is_monospace, category_conf, category_source, version, is_system, "
    "is_protected, primary_script, license_category, (file_path LIKE 'http%' OR file_path LIKE '%google%' OR "
    "source = 'google' OR foundry LIKE '%google%'), CAST(glyph_count AS INTEGER), designer, foundry, "
    "postscript_name ";
// The file path breaks ties between the styles of one family, which makes the order repeatable.
// The comparator in readFamilies repeats this order for merged chunks, so the two must change
// together.
const char* const kOrder = "ORDER BY family_name COLLATE NOCASE, file_path;";
// A list reader's warm-up: the catalogue's row range, and the family of the
// first row at or past a rowid.
const char* const kRowBounds = "SELECT MIN(rowid), MAX(rowid) FROM fonts;";
// Rowids can have gaps, so this takes the next row that exists: with rows 10 and 40, asking for 25
// gives the family of row 40.
const char* const kFamilyFromRow = "SELECT family_name FROM fonts WHERE rowid >= ? ORDER BY rowid LIMIT 1;";

// Clamps to what the field can hold: -5 gives 0 and 3000000000 gives 2147483647, where a plain
// cast could turn it negative.
int32_t glyphCountOf(int64_t glyphs)
{
    return glyphs < 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(glyphs, INT32_MAX));
}

// A row of kRowQuery; `withGoogleFlag` false leaves isGoogle false, as the
// by-path and summary reads give it. A NULL number reads as the column's
// default.
DbFontRecord readRecord(const SQLite::Statement& q, bool withGoogleFlag)
{
    const auto cut = [&q](int column, std::size_t chars) {
        return std::string(detail::cutColumn(q.getColumn(column), chars));
    };
    const auto number = [&q](int column, int64_t otherwise) {
        const SQLite::Column value = q.getColumn(column);
        return value.isNull() ? otherwise : value.getInt64();
    };
    const auto small = [&](int column, int32_t otherwise) { return static_cast<int32_t>(number(column, otherwise)); };
    const auto isNull = [&q](int column) { return q.getColumn(column).isNull(); };
    // The numbers below are positions in kRowQuery, counted from 0. A column added in the middle
    // of that select shifts those after it; getFontsFiltered also reads position 1 directly, as
    // the family name.
    DbFontRecord r;
    r.filePath = cut(0, 16384);
    r.familyName = cut(1, 4096);
    r.styleName = cut(2, 4096);
    r.format = cut(3, 64);
    r.isVariable = q.getColumn(4).getInt64() != 0;
    r.isColor = q.getColumn(5).getInt64() != 0;
    r.fileSize = q.getColumn(6).getInt64();
    r.lastWriteTime = q.getColumn(7).getInt64();
    // Only NULL becomes "mixed"; an empty text stays empty. The primary script below follows the
    // same rule with "latin".
    r.casing = isNull(8) ? std::string("mixed") : cut(8, 64);
    r.classification = small(9, -1);
    r.propWeight = small(10, 1);
    r.propWidth = small(11, 1);
    r.propXHeight = small(12, 1);
    r.propContrast = small(13, 1);
    r.propCase = small(14, 0);
    r.isMonospace = number(15, 0) != 0;
    r.categoryConf = static_cast<float>(q.getColumn(16).getDouble());
    r.categorySource = small(17, 0);
    r.version = cut(18, 4096);
    r.isSystem = number(19, 0) != 0;
    r.isProtected = number(20, 0) != 0;
    r.primaryScript = isNull(21) ? std::string("latin") : cut(21, 64);
    r.licenseCategory = cut(22, 64);
    // With a NULL source or foundry and no other match the SQL expression is NULL, which SQLite
    // reads as 0, so such a row is not marked as Google.
    r.isGoogle = withGoogleFlag && q.getColumn(23).getInt64() != 0;
    r.glyphCount = glyphCountOf(number(24, 0));
    r.designer = cut(25, 4096);
    r.foundry = cut(26, 4096);
    r.postscriptName = cut(27, 4096);
    return r;
}

// A fixed set of six characters, so the result does not depend on the locale, and bytes of UTF-8
// text above 127 are never taken for spaces.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Keeps the half-open range from b to e. Two spaces, "Noto Sans" and one space have size 12, so b
// ends at 2, e at 11, and nine characters are kept. Text of spaces only ends with b equal to e and
// gives an empty string.
std::string trimmed(const std::string& s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Runs of spaces make no empty words: "noto", two spaces and "sans" give two words. An empty word
// would turn into a LIKE pattern that matches any text.
std::vector<std::string> words(const std::string& s)
{
    std::vector<std::string> out;
    std::string current;
    for (char c : s) {
        if (isSpace(c)) {
            if (!current.empty())
                out.push_back(std::move(current));
            // A moved-from string has no promised contents, so it is cleared before the next word
            // is gathered.
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

// SQLite's NOCASE order: ASCII letters folded, then bytes.
int compareNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = Text::lowerAscii(static_cast<unsigned char>(a[i]));
        const int cb = Text::lowerAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // Equal up to the shorter length, so the shorter name goes first: "arial" comes before "Arial
    // Black", while "arial" and "ARIAL" compare equal.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The sizes of the statements a view's windows are read with: a few only,
// the places past the keys bound to NULL (which IN never matches), so that
// windows of any size reuse a handful of prepared statements instead of
// preparing one for each new count.
constexpr std::size_t kListedSizes[] = {8, 32, 128};

// How many places a statement of `count` keys lists.
std::size_t listedPlaces(std::size_t count)
{
    // Picks the smallest listed size that fits: 5 keys get 8 places, 33 get 128, and more than 128
    // get a full chunk.
    for (const std::size_t places : kListedSizes)
        if (count <= places)
            return places;
    return FontDatabase::kLookupChunk;
}

// `head` + "(?, …) " [+ "AND (" `also` ") "] + kOrder with `places` places.
std::string listStatement(const std::string& head, std::size_t places, const SqlCondition& also)
{
    // The head must end with an open "IN (", which is closed here after the places: three places
    // give "?,?,?". Equal arguments give equal text, which is what lets a prepared statement be
    // found again.
    std::string sql = head;
    for (std::size_t i = 0; i < places; ++i)
        sql += (i == 0) ? "?" : ",?";
    sql += ") ";
    // The parentheses keep a condition that contains OR inside the AND; without them its second
    // half would admit rows outside the listed keys.
    if (!also.empty())
        sql += "AND (" + also.sql + ") ";
    sql += kOrder;
    return sql;
}

// NOCASE on the left side governs the whole IN list, so the key "ARIAL" finds the family "Arial".
// The bracket is left open for listStatement.
std::string familiesHead()
{
    return std::string(kRowQuery) + "FROM fonts WHERE family_name COLLATE NOCASE IN (";
}

// Runs one statement for each chunk of keys and hands its rows to onRow while the statement stands
// on them, so onRow must copy what it keeps. Rows are ordered within a chunk only; a caller that
// needs one order over more than one chunk has to sort. Failures raise through to the caller.
template <typename Prepare, typename Key, typename OnRow>
bool forEachRowInChunks(Prepare&& prepare, const std::string& head, const std::vector<Key>& keys, OnRow&& onRow,
                        const SqlCondition& also = SqlCondition())
{
    for (std::size_t start = 0; start < keys.size(); start += FontDatabase::kLookupChunk) {
        const std::size_t end = std::min(keys.size(), start + FontDatabase::kLookupChunk);
        const std::size_t places = std::max(listedPlaces(end - start), end - start);
        SQLite::Statement& q = prepare(listStatement(head, places, also));
        // Reset however the loop ends, so that no read stays open between calls.
        const std::unique_ptr<SQLite::Statement, void (*)(SQLite::Statement*)> resetAfter(
            &q, [](SQLite::Statement* used) { (void)used->tryReset(); });
        for (std::size_t i = start; i < end; ++i)
            q.bind(static_cast<int>(i - start + 1), keys[i]);
        // Ten keys use the 32-place statement, so places 11 to 32 are set to NULL. This cannot be
        // skipped: a reset keeps the old bindings, and keys of an earlier, longer window would
        // match again.
        for (std::size_t i = end - start; i < places; ++i)
            q.bind(static_cast<int>(i + 1));  // NULL
        // The condition's values follow the whole list, used or not: with 32 places they begin at
        // parameter 33.
        if (!also.empty())
            bindSqlValues(q, static_cast<int>(places + 1), also.values);
        while (q.executeStep())
            onRow(q);
    }
    return true;
}

// The records of the families `names` that `where` admits, as
// getFontsByNames returns them, read with the statements `prepare` gives;
// raises on a failed read.
template <typename Prepare>
std::vector<DbFontRecord> readFamilies(Prepare&& prepare, const std::vector<std::string>& names,
                                       const SqlCondition& where)
{
    std::vector<DbFontRecord> out;
    out.reserve(names.size() * 8);  // families hold a few styles each
    // More names than one statement can bind are looked up in chunks; the
    // merged result keeps the order of a single query and each file once.
    std::unordered_set<std::string> seen;
    // Within one statement a row comes back once, however many keys match it. Across chunks it can
    // come twice: "Arial" in one and "ARIAL" in the next both match the same rows, because the
    // comparison ignores case. That is why paths are tracked only when there is more than one
    // chunk.
    const bool chunked = names.size() > FontDatabase::kLookupChunk;
    forEachRowInChunks(prepare, familiesHead(), names,
                       [&](const SQLite::Statement& q) {
                           DbFontRecord r = readRecord(q, true);
                           if (!chunked || seen.insert(r.filePath).second)
                               out.push_back(std::move(r));
                       },
                       where);
    // Each chunk arrives sorted, but one after another they are not, so the order of kOrder is
    // made again over the whole result.
    if (chunked)
        std::stable_sort(out.begin(), out.end(), [](const DbFontRecord& a, const DbFontRecord& b) {
            const int c = compareNoCase(a.familyName, b.familyName);
            return c != 0 ? c < 0 : a.filePath < b.filePath;
        });
    return out;
}

}  // namespace

namespace detail {

// Built with the same functions as the real windows, so that the texts are identical and preparing
// them ahead pays off. Windows with a condition, or above 128 names, are not among them.
std::vector<std::string> listWindowStatements()
{
    std::vector<std::string> out;
    for (const std::size_t places : kListedSizes)
        out.push_back(listStatement(familiesHead(), places, SqlCondition()));
    return out;
}

// Prepares the window statements, samples families across the table and reads them once, throwing
// the rows away. The stop is tested between steps and between rows, so a warm-up gives way
// quickly. Failures are not caught here but raise to the caller.
void warmListReader(CatalogueReaders::Reader& reader, const CatalogueReaders::WarmStop& stop)
{
    for (const std::string& sql : listWindowStatements()) {
        if (stop.requested())
            return;
        (void)reader.statement(sql);
    }
    // One window of families spread over the whole catalogue, so that the
    // upper pages of the table and of the family index are in the reader's
    // cache whichever window a view asks for first.
    constexpr std::size_t kSpread = 32;
    if (stop.requested())
        return;
    // Returns a guard that resets the statement when it goes out of scope. It has to be kept in a
    // named variable: a discarded one would reset at once, and the read made afterwards would stay
    // open.
    const auto resetting = [](SQLite::Statement& q) {
        return std::unique_ptr<SQLite::Statement, void (*)(SQLite::Statement*)>(
            &q, [](SQLite::Statement* used) { (void)used->tryReset(); });
    };
    int64_t lowest = 0;
    int64_t highest = 0;
    {
        SQLite::Statement& bounds = reader.statement(kRowBounds);
        const auto resetAfter = resetting(bounds);
        // MIN over an empty table still gives one row, holding NULL, so the NULL test is what
        // recognises an empty catalogue.
        if (!bounds.executeStep() || bounds.getColumn(0).isNull())
            return;
        lowest = bounds.getColumn(0).getInt64();
        highest = bounds.getColumn(1).getInt64();
    }
    std::vector<std::string> names;
    {
        SQLite::Statement& at = reader.statement(kFamilyFromRow);
        const auto resetAfter = resetting(at);
        for (std::size_t i = 0; i < kSpread; ++i) {
            if (stop.requested())
                return;
            at.reset();
            // Steps evenly through the rowids: for 1 to 3201 the samples start at 1, 101, 201 and
            // end at 3101. The product is formed as a double, so a very wide range cannot overflow
            // it.
            at.bind(1, lowest + static_cast<int64_t>((static_cast<double>(highest - lowest) * i) / kSpread));
            // Neighbouring samples may give the same family; repeats do no harm in an IN list, so
            // they are not removed.
            if (at.executeStep() && !at.getColumn(0).isNull())
                names.emplace_back(detail::cutColumn(at.getColumn(0), 4096));
        }
    }
    if (names.empty() || stop.requested())
        return;
    // At most 32 names were gathered, so this asks for the 8 or 32 place text that the first loop
    // already prepared.
    SQLite::Statement& q = reader.statement(listStatement(familiesHead(), listedPlaces(names.size()), SqlCondition()));
    const auto resetAfter = resetting(q);
    for (std::size_t i = 0; i < names.size(); ++i)
        q.bind(static_cast<int>(i + 1), names[i]);
    // The records are read in full and dropped; what remains is the pages they brought into this
    // reader's cache.
    while (q.executeStep() && !stop.requested())
        (void)readRecord(q, true);
}

}  // namespace detail

// Runs read with a function that turns SQL text into a prepared statement. The caller must hold
// the lock and have found the catalogue ready. When a reader can be leased the lock is given up
// before read runs, so read must not use the catalogue's connection or other state the lock
// guards. The return type is deduced, so this definition has to stand above its callers.
template <typename Read>
auto FontDatabase::withListStatements(std::unique_lock<std::recursive_mutex>& lock, Read&& read,
                                      std::chrono::steady_clock::time_point asked)
{
    ListReadTimes times;
    times.asked = asked;
    times.locked = std::chrono::steady_clock::now();
    std::optional<CatalogueReaders::Lease> reader;
    try {
        // SQLite gives an empty name for a database in memory or a temporary one. No second
        // connection could open that, so no reader is taken.
        const char* file = sqlite3_db_filename(m_connections->catalog->getHandle(), "main");
        if (file != nullptr && *file != '\0')
            reader.emplace(m_connections->readers.take(file));
    } catch (const std::exception& e) {
        logWarn(std::string("FontDatabase: no list reader could be opened, the catalogue's connection reads: ") +
                e.what());
    }
    // Without a reader the catalogue's own connection does the work, and the lock stays held
    // because that connection is shared.
    if (!reader)
        return read([this](const std::string& sql) -> SQLite::Statement& {
            return m_connections->reusableCatalogStatement(sql);
        });
    // From here the leased reader is used, and other threads can work with the catalogue while a
    // long list is read. The mutex is recursive, so this frees it only if the caller took it once.
    lock.unlock();
    times.waited = (*reader).waited();
    times.opened = (*reader).opened();
    const auto pages = [&reader](int which) {
        int now = 0;
        int highest = 0;
        sqlite3_db_status((*reader)->db->getHandle(), which, &now, &highest, 0);
        return now;
    };
    // SQLite's counters run for the whole life of the connection. Storing the start value negated
    // and adding the end value in finish leaves this read's share: -100 and then +130 gives 30
    // hits.
    times.cacheHits = -pages(SQLITE_DBSTATUS_CACHE_HIT);
    times.cacheMisses = -pages(SQLITE_DBSTATUS_CACHE_MISS);
    const std::chrono::nanoseconds preparedBefore = (*reader)->statements.preparing();
    const auto finish = [&] {
        times.cacheHits += pages(SQLITE_DBSTATUS_CACHE_HIT);
        times.cacheMisses += pages(SQLITE_DBSTATUS_CACHE_MISS);
        times.preparing = (*reader)->statements.preparing() - preparedBefore;
        times.done = std::chrono::steady_clock::now();
        m_connections->readers.noteRead(times);
    };
    // Noted however the read ends, while the reader is still held.
    struct Note {
        const decltype(finish)& noted;
        // Locals are destroyed in reverse order, so this runs before the lease ends and also when
        // read raises. Declared above the reader, it would use a connection already given back.
        ~Note() { noted(); }
    } note{finish};
    return read([&reader](const std::string& sql) -> SQLite::Statement& { return (*reader)->statement(sql); });
}

std::vector<DbFontRecord> FontDatabase::getFontsByNames(const std::vector<std::string>& names)
{
    return getFontsByNames(names, SqlCondition());
}

// An empty list can mean no names, no match, a refused condition or a failed read; only the last
// two write to the log here.
std::vector<DbFontRecord> FontDatabase::getFontsByNames(const std::vector<std::string>& names,
                                                        const SqlCondition& where)
{
    if (names.empty())
        return {};
    // The condition's values are bound by position after the names, so a count that differs from
    // its placeholders would leave some unset or run past the end.
    if (!where.isWellFormed()) {
        logWarn("FontDatabase: getFontsByNames refused a condition whose placeholders and values differ");
        return {};
    }
    // Taken before the lock, so that the time spent waiting for it can be told from the time spent
    // reading.
    const auto asked = std::chrono::steady_clock::now();
    try {
        std::unique_lock lock(m_catalogMutex);
        if (!catalogueReady())
            return {};
        return withListStatements(lock, [&](auto&& prepare) { return readFamilies(prepare, names, where); }, asked);
    } catch (const std::exception& e) {
        detail::logFailure("getFontsByNames", e);
        return {};
    }
}

// Rows follow the catalogue's order within each chunk, not the order of the paths asked for, and
// unknown paths are simply missing. The read stays on the catalogue's connection under the lock,
// and isGoogle is left false.
std::vector<DbFontRecord> FontDatabase::getFontsByPaths(const std::vector<std::string>& paths)
{
    std::vector<DbFontRecord> out;
    if (paths.empty())
        return out;
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return out;
    out.reserve(paths.size());
    std::vector<std::string> lookup;
    std::unordered_set<std::string> listed;
    for (const auto& path : paths) {
        if (path.empty())
            continue;
        const std::string key = normalizePath(path);
        // Both the normalized and the given spelling are looked up, so a row stored under either
        // is found. When the two are equal, the set lets the path in once.
        if (!key.empty() && listed.insert(key).second)
            lookup.push_back(key);
        if (listed.insert(path).second)
            lookup.push_back(path);
    }
    // One record for each file path, also when it comes up in more than one chunk.
    std::unordered_set<std::string> returned;
    try {
        const auto prepare = [this](const std::string& sql) -> SQLite::Statement& {
            return m_connections->reusableCatalogStatement(sql);
        };
        forEachRowInChunks(prepare, std::string(kRowQuery) + "FROM fonts WHERE file_path IN (", lookup,
                           [&](const SQLite::Statement& q) {
                               DbFontRecord r = readRecord(q, false);
                               if (r.filePath.empty() || returned.insert(r.filePath).second)
                                   out.push_back(std::move(r));
                           });
    } catch (const std::exception& e) {
        detail::logFailure("getFontsByPaths", e);
        out.clear();
    }
    return out;
}

// Without search text this is one ordered read of the rows that the condition admits. With it, the
// matching families are found first, and the same read then keeps only rows of those families, so
// a family that matches through one style brings its other admitted styles along.
bool FontDatabase::getFontsFiltered(const SqlCondition& where, const std::string& searchText,
                                    std::vector<DbFontRecord>& out)
{
    out.clear();
    std::unique_lock lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    if (!where.isWellFormed()) {
        logWarn("FontDatabase: getFontsFiltered refused a condition whose placeholders and values differ");
        return false;
    }
    // Text of spaces only counts as no search, as it does in searchFamilyNamesLocked.
    const std::string search = trimmed(searchText);
    std::string sql(kRowQuery);
    sql += "FROM fonts ";
    if (!where.empty())
        sql += "WHERE (" + where.sql + ") ";
    sql += kOrder;
    try {
        // A search keeps the families the catalogue's search finds, so that
        // every view searches by the same rule.
        std::optional<std::unordered_set<std::string>> families;
        if (!search.empty()) {
            std::vector<std::string> names;
            // A limit of 0 asks for every matching family instead of a page. This must come before
            // withListStatements, which may give up the lock that this call needs.
            if (!searchFamilyNamesLocked(0, 0, search, where, names)) {
                out.clear();
                return false;
            }
            // An empty set differs from no set: a search that found nothing drops every row, while
            // no search keeps them all.
            families.emplace();
            // The search gives one spelling for each family, so both sides are folded: "Arial"
            // must also keep rows stored as "ARIAL".
            for (std::string& name : names)
                families->insert(foldAscii(std::move(name)));
        } else {
            out.reserve(50000);
        }
        withListStatements(lock, [&](auto&& prepare) {
            SQLite::Statement& q = prepare(sql);
            const std::unique_ptr<SQLite::Statement, void (*)(SQLite::Statement*)> resetAfter(
                &q, [](SQLite::Statement* used) { (void)used->tryReset(); });
            bindSqlValues(q, 1, where.values);
            std::string family;
            while (q.executeStep()) {
                // The family is tested before the record is built, so a row that drops out costs
                // one column instead of all of them.
                if (families) {
                    family = foldAscii(std::string(detail::cutColumn(q.getColumn(1), 4096)));
                    if (families->count(family) == 0)
                        continue;
                }
                out.push_back(readRecord(q, true));
            }
            return true;
        });
    } catch (const std::exception& e) {
        detail::logFailure("getFontsFiltered", e);
        out.clear();
        return false;
    }
    return true;
}

std::vector<DbFontRecord> FontDatabase::getFontsFiltered(const SqlCondition& where, const std::string& searchText)
{
    std::vector<DbFontRecord> out;
    // A failed read is logged by the reader; this form answers empty.
    (void)getFontsFiltered(where, searchText, out);
    return out;
}

bool FontDatabase::getUniqueFontNames(int32_t limit, int32_t offset, const std::string& searchText,
                                      const SqlCondition& extraWhere, std::vector<std::string>& out)
{
    out.clear();
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    if (!extraWhere.isWellFormed()) {
        logWarn("FontDatabase: getUniqueFontNames refused a condition whose placeholders and values differ");
        return false;
    }
    return searchFamilyNamesLocked(limit, offset, searchText, extraWhere, out);
}

// The caller holds the lock and has checked the catalogue and the condition. Typed words are
// answered from the index when there is one, otherwise by the statement further down. Both have to
// give the same names in the same order, so a change to the rule belongs in both. An error while
// the index is used ends the search with false; the statement is not tried then.
bool FontDatabase::searchFamilyNamesLocked(int32_t limit, int32_t offset, const std::string& searchText,
                                           const SqlCondition& extraWhere, std::vector<std::string>& out)
{
    out.clear();
    if (limit > 0)
        out.reserve(static_cast<std::size_t>(limit));
    const std::string search = trimmed(searchText);
    const std::vector<std::string> terms = words(search);

    // A typed search answers from the search names held in memory, with the
    // order and rows of the statement below. A view's condition is read
    // once as the set of rows it admits, and kept while the user types.
    if (!terms.empty() && m_searchIndexEnabled) {
        if (FontSearchIndex* index = currentSearchIndex()) {
            try {
                // Null means no condition, so every row may answer. A mask is read from the
                // catalogue only when the index does not hold one for this condition yet.
                const FontSearchIndex::RowMask* allowed = nullptr;
                if (!extraWhere.empty()) {
                    allowed = index->conditionMask(extraWhere);
                    if (!allowed)
                        allowed = index->storeConditionMask(
                            extraWhere, FontSearchIndex::readConditionRows(*m_connections->catalog, extraWhere));
                }
                // Tags are few: find those a word names, then their files.
                std::vector<std::unordered_set<int64_t>> tagged(terms.size());
                SQLite::Statement tagIds(*m_connections->catalog,
                                         "SELECT id FROM tags WHERE name LIKE ? ESCAPE '\\'");
                SQLite::Statement files(*m_connections->catalog,
                                        "SELECT fonts.rowid FROM font_tags JOIN fonts ON fonts.file_path = "
                                        "font_tags.font_path WHERE font_tags.tag_id = ?");
                for (std::size_t i = 0; i < terms.size(); ++i) {
                    tagIds.bind(1, "%" + escapeLikePattern(terms[i]) + "%");
                    while (tagIds.executeStep()) {
                        const std::string tagId = detail::text(tagIds.getColumn(0));
                        const std::unordered_set<int64_t>* rows = index->taggedRows(tagId);
                        // The rows of a tag are kept in the index, so the next letters typed do
                        // not read them again. They are fetched back after storing because read
                        // has been moved away.
                        if (!rows) {
                            std::unordered_set<int64_t> read;
                            files.bind(1, tagId);
                            while (files.executeStep())
                                read.insert(files.getColumn(0).getInt64());
                            // SQLite refuses to bind a statement that has been stepped and not
                            // reset, so this must happen before the next tag. tagIds is reset
                            // below for the same reason.
                            files.reset();
                            index->storeTaggedRows(tagId, std::move(read));
                            rows = index->taggedRows(tagId);
                        }
                        // A word can name several tags; its set gathers the files of all of them.
                        tagged[i].insert(rows->begin(), rows->end());
                    }
                    tagIds.reset();
                }
                // Files in collections join the same set for each word, so the index treats them
                // like tagged files. Both lists follow the positions in terms.
                const std::vector<std::vector<int64_t>> collected = collectionRowsOfWords(terms);
                for (std::size_t i = 0; i < terms.size(); ++i)
                    tagged[i].insert(collected[i].begin(), collected[i].end());
                out = index->search(search, terms, tagged, limit, offset, allowed);
                return true;
            } catch (const std::exception& e) {
                detail::logFailure("getUniqueFontNames (in-memory search)", e);
                out.clear();
                return false;
            }
        }
    }

    // The same rule as the names held in memory (SearchRule.h), as one
    // statement.
    std::string sql = "SELECT family_name FROM fonts WHERE family_name IS NOT NULL AND TRIM(family_name) != '' ";
    if (!extraWhere.empty())
        sql += "AND (" + extraWhere.sql + ") ";
    std::vector<std::string> texts;  // bound in order after the condition's values
    // Returns text with three placeholders and appends their three values at once. The values in
    // texts are bound by position, so each call must be made where its text enters the statement,
    // in the same order.
    const auto inNames = [&](const std::string& term) {
        const std::string pattern = "%" + escapeLikePattern(term) + "%";
        texts.insert(texts.end(), 3, pattern);
        return std::string("(family_name LIKE ? ESCAPE '\\' OR postscript_name LIKE ? ESCAPE '\\' OR "
                           "style_name LIKE ? ESCAPE '\\')");
    };
    // Turns the stored number into its class name so that LIKE can test it. A number outside 0 to
    // 8, or NULL, gives NULL, which matches no word.
    std::string className = "CASE classification";
    for (int c = 0; c <= 8; ++c)
        className += " WHEN " + std::to_string(c) + " THEN '" + std::string(classificationName(c)) + "'";
    className += " END";
    std::vector<std::vector<int64_t>> collected;
    try {
        collected = collectionRowsOfWords(terms);
    } catch (const std::exception& e) {
        detail::logFailure("getUniqueFontNames (collections)", e);
        return false;
    }
    for (std::size_t t = 0; t < terms.size(); ++t) {
        const std::string& term = terms[t];
        // Each word adds its own AND group, so one row has to satisfy every word, though each may
        // do so through a different column. A word brings seven values, or eight with collections:
        // three names, the class, designer, foundry, the tag and the list of rows.
        sql += "AND (" + inNames(term) + " OR " + className + " LIKE ? ESCAPE '\\' OR ";
        texts.push_back("%" + escapeLikePattern(term) + "%");
        sql += "kernova_whole_word(designer, ?) OR kernova_whole_word(foundry, ?)";
        texts.push_back(term);
        texts.push_back(term);
        sql += " OR file_path IN (SELECT font_path FROM font_tags JOIN tags ON font_tags.tag_id = tags.id "
               "WHERE tags.name LIKE ? ESCAPE '\\')";
        texts.push_back("%" + escapeLikePattern(term) + "%");
        if (!collected[t].empty()) {
            // The rowids travel as one JSON text, such as "[4,9]", so the number of parameters
            // does not grow with the collection. The comma is added once something follows the
            // bracket.
            std::string ids = "[";
            for (const int64_t id : collected[t])
                ids += (ids.size() > 1 ? "," : "") + std::to_string(id);
            sql += " OR rowid IN (SELECT value FROM json_each(?))";
            texts.push_back(ids + "]");
        }
        sql += ") ";
    }
    // One name for each family, whatever case its rows are spelled in.
    sql += "GROUP BY family_name COLLATE NOCASE ";
    if (terms.empty()) {
        sql += "ORDER BY family_name COLLATE NOCASE ";
    } else {
        const std::string first = escapeLikePattern(terms.front());
        // MIN takes the best rank among a family's rows. For "noto sans", "Noto Sans" ranks 0,
        // "Noto Sans Mono" 1, "Noto Kufi Sans" 2 and "My Noto Sans" 3. Equal ranks are sorted by
        // name. The five values below follow the order of these lines.
        sql += "ORDER BY MIN(CASE WHEN family_name = ? COLLATE NOCASE THEN 0 "
               "WHEN family_name LIKE ? ESCAPE '\\' THEN 1 "
               "WHEN family_name LIKE ? ESCAPE '\\' THEN 2 "
               "WHEN family_name LIKE ? ESCAPE '\\' THEN 3 "
               "WHEN postscript_name LIKE ? ESCAPE '\\' THEN 4 ";
        texts.push_back(search);
        texts.push_back(escapeLikePattern(search) + "%");
        texts.push_back(first + "%");
        texts.push_back("% " + first + "%");
        texts.push_back(first + "%");
        // Every word in a name before a family found through its class,
        // tags or makers only.
        sql += "WHEN ";
        // inNames adds its values again here, after the five above, just as the placeholders stand
        // in the text.
        for (std::size_t i = 0; i < terms.size(); ++i)
            sql += (i == 0 ? "" : " AND ") + inNames(terms[i]);
        sql += " THEN 5 ELSE 6 END), family_name COLLATE NOCASE ";
    }
    // Without a limit the offset is not used either, and all names come back.
    sql += limit > 0 ? "LIMIT ? OFFSET ?;" : ";";

    try {
        auto q = std::make_unique<SQLite::Statement>(*m_connections->catalog, sql);
        // The condition stands first in the text, so its values take the first parameters; the
        // words follow, and the limit and offset come last.
        int index = bindSqlValues(*q, 1, extraWhere.values);
        for (const std::string& text : texts)
            q->bind(index++, text);
        if (limit > 0) {
            q->bind(index++, limit);
            q->bind(index++, offset);
        }
        while (q->executeStep())
            if (!q->getColumn(0).isNull())
                out.push_back(detail::text(q->getColumn(0)));
    } catch (const std::exception& e) {
        detail::logFailure("getUniqueFontNames", e);
        out.clear();
        return false;
    }
    return true;
}

std::vector<std::string> FontDatabase::getUniqueFontNames(int32_t limit, int32_t offset, const std::string& searchText,
                                                          const SqlCondition& extraWhere)
{
    std::vector<std::string> out;
    // A failed read is logged by the reader; this form answers empty.
    (void)getUniqueFontNames(limit, offset, searchText, extraWhere, out);
    return out;
}

// Put around writes that do not alter what a search reads, so that they do not make the index
// count as outdated. If the connection stood at 100 changes and 40 rows are written meanwhile, 40
// are added to the neutral count and searchRelevantChanges still gives 100. Every change on the
// connection during the object's life is counted, so no other write may happen within it. The
// catalogue must be open at the start.
FontDatabase::SearchNeutralWrite::SearchNeutralWrite(FontDatabase& db)
    : m_db(db),
      m_connection(db.m_connections->catalog->getHandle()),
      m_changesBefore(sqlite3_total_changes64(db.m_connections->catalog->getHandle()))
{
}

FontDatabase::SearchNeutralWrite::~SearchNeutralWrite()
{
    // A connection opened meanwhile counts its own changes from nothing.
    if (m_db.catalogueReady() && m_db.m_connections->catalog->getHandle() == m_connection)
        m_db.m_searchNeutralChanges += sqlite3_total_changes64(m_db.m_connections->catalog->getHandle()) - m_changesBefore;
}

// Counts rows changed through this connection only; writes by others show in data_version. The
// catalogue must be open.
int64_t FontDatabase::searchRelevantChanges()
{
    return sqlite3_total_changes64(m_connections->catalog->getHandle()) - m_searchNeutralChanges;
}

// Gives an index that matches the catalogue, building it first if needed, or null when it cannot
// be read. Two stamps are compared because each sees half of the writes: data_version moves when
// another connection commits, the change count when this one writes. The caller must hold the
// lock.
FontSearchIndex* FontDatabase::currentSearchIndex()
{
    if (!catalogueReady())
        return nullptr;
    SQLite::Database& db = *m_connections->catalog;
    int64_t dataVersion = 0;
    try {
        SQLite::Statement q(db, "PRAGMA data_version;");
        if (q.executeStep())
            dataVersion = q.getColumn(0).getInt64();
    } catch (const std::exception& e) {
        detail::logFailure("search index version", e);
        return nullptr;
    }
    const int64_t changes = searchRelevantChanges();
    if (!m_searchIndex)
        m_searchIndex = std::make_unique<FontSearchIndex>();
    if (m_searchIndex->isCurrent(db.getHandle(), changes, dataVersion))
        return m_searchIndex.get();
    ++m_searchIndexBuilds;
    if (!m_searchIndex->build(db, db.getHandle(), changes, dataVersion)) {
        logError("SQLite search index: the catalogue's names could not be read");
        return nullptr;
    }
    return m_searchIndex.get();
}

// Switching off leaves a held index in memory; searches then go to the statement and preparing
// returns early. Once switched on again, it is used only if its stamps still match.
void FontDatabase::setSearchIndexEnabled(bool enabled)
{
    std::lock_guard lock(m_catalogMutex);
    m_searchIndexEnabled = enabled;
}

// The function is called during a search with the catalogue lock held, so it must not wait for a
// thread that needs that lock.
void FontDatabase::setSearchCollections(SearchCollections collections)
{
    std::lock_guard lock(m_catalogMutex);
    m_searchCollections = std::move(collections);
}

// Returns, for each word, the sorted rowids of the files in collections whose name contains it, at
// the same position as in terms. Case is ignored: "serif" finds "My Serif Picks". A failed read
// raises; both callers catch it. The lock must be held.
std::vector<std::vector<int64_t>> FontDatabase::collectionRowsOfWords(const std::vector<std::string>& terms)
{
    std::vector<std::vector<int64_t>> rows(terms.size());
    if (!m_searchCollections || terms.empty())
        return rows;
    std::vector<std::string> words;
    for (const std::string& term : terms)
        words.push_back(foldAscii(term));
    // A file that sits in several collections, or is reached by several words, is looked up once.
    // Absent files are remembered too, through the -1 that try_emplace sets first.
    std::unordered_map<std::string, int64_t> rowOfPath;  // -1: not in the catalogue
    SQLite::Statement& byPath = m_connections->reusableCatalogStatement("SELECT rowid FROM fonts WHERE file_path = ?;");
    for (const auto& [name, paths] : m_searchCollections()) {
        const std::string folded = foldAscii(name);
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (folded.find(words[i]) == std::string::npos)
                continue;
            for (const std::string& path : paths) {
                auto [it, added] = rowOfPath.try_emplace(path, -1);
                if (added) {
                    byPath.bind(1, normalizePath(path));
                    if (byPath.executeStep())
                        it->second = byPath.getColumn(0).getInt64();
                    byPath.reset();
                }
                if (it->second >= 0)
                    rows[i].push_back(it->second);
            }
        }
    }
    // A file in two matching collections is listed twice: 9, 4, 9 becomes 4, 9.
    for (std::vector<int64_t>& list : rows) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    return rows;
}

// Uses its own mutex, so that asking does not wait behind a long use of the catalogue.
bool FontDatabase::searchIndexPreparing()
{
    std::lock_guard lock(m_prepareMutex);
    return m_prepareRunning;
}

// Does the work on the calling thread, one caller at a time. A call made meanwhile leaves its
// condition and returns at once. There is a single place for it, so the latest wins: if B and then
// C arrive during A, A and C are prepared and B is dropped.
void FontDatabase::prepareSearchIndex(const SqlCondition& condition)
{
    {
        std::lock_guard lock(m_prepareMutex);
        if (m_prepareRunning) {
            m_preparePending = condition;
            return;
        }
        m_prepareRunning = true;
    }
    SqlCondition next = condition;
    for (;;) {
        // An error must not leave the loop here, or m_prepareRunning would stay set and later
        // calls would only queue.
        try {
            prepareSearchIndexOnce(next);
        } catch (const std::exception& e) {
            detail::logFailure("prepareSearchIndex", e);
        }
        // Looking for a waiting condition and clearing the flag happen under one lock. Between two
        // separate locks a new call could leave its condition with nobody left to take it.
        std::lock_guard lock(m_prepareMutex);
        if (!m_preparePending) {
            m_prepareRunning = false;
            return;
        }
        next = std::move(*m_preparePending);
        m_preparePending.reset();
    }
}

// Works in three steps: note the catalogue's state under the lock, read without it, then take the
// lock again and keep the result if that state is unchanged.
void FontDatabase::prepareSearchIndexOnce(const SqlCondition& condition)
{
    // The names are read on a connection of their own, so that the
    // catalogue stays free for the views' reads meanwhile; they replace the
    // held ones only when nothing was written while they were read.
    std::string path;
    const void* connection = nullptr;
    uint64_t opening = 0;
    uint64_t classificationBatches = 0;
    int64_t changes = 0;
    int64_t dataVersion = 0;
    bool indexCurrent = false;
    // Used before and after the reading, so that both states are taken the same way. Needs the
    // lock held and the catalogue open.
    auto readStamps = [&](int64_t& c, int64_t& v) {
        SQLite::Database& db = *m_connections->catalog;
        SQLite::Statement q(db, "PRAGMA data_version;");
        v = q.executeStep() ? q.getColumn(0).getInt64() : 0;
        c = searchRelevantChanges();
    };
    try {
        std::lock_guard lock(m_catalogMutex);
        if (!catalogueReady() || !m_searchIndexEnabled)
            return;
        readStamps(changes, dataVersion);
        connection = m_connections->catalog->getHandle();
        opening = m_catalogueOpenings;
        classificationBatches = m_classificationBatches;
        indexCurrent = m_searchIndex && m_searchIndex->isCurrent(connection, changes, dataVersion);
        // The index can be current while this condition has no mask yet; then the names are not
        // built again and only the condition's rows are read.
        if (indexCurrent && (condition.empty() || m_searchIndex->conditionMask(condition)))
            return;
        if (!condition.empty() && !condition.isWellFormed())
            return;
        const char* file = sqlite3_db_filename(m_connections->catalog->getHandle(), "main");
        path = file ? file : "";
    } catch (const std::exception& e) {
        detail::logFailure("prepareSearchIndex", e);
        return;
    }
    // A database without a file cannot be read through a second connection, so the next search
    // builds the index itself.
    if (path.empty())
        return;

    auto fresh = std::make_unique<FontSearchIndex>();
    std::vector<int64_t> conditionRows;
    try {
        SQLite::Database reader(path, SQLite::OPEN_READONLY);
        detail::requireCatalogueFunctions(reader);
        // Waits up to five seconds for a locked database instead of failing at once.
        reader.exec("PRAGMA busy_timeout = 5000;");
        // One read transaction: the names and the condition's rows come from
        // the same state of the catalogue.
        reader.exec("BEGIN;");
        if (!indexCurrent) {
            ++m_searchIndexBuilds;
            if (!fresh->build(reader, connection, changes, dataVersion)) {
                logError("SQLite search index: the catalogue's names could not be read");
                return;
            }
        }
        if (!condition.empty())
            conditionRows = FontSearchIndex::readConditionRows(reader, condition);
        reader.exec("COMMIT;");
    } catch (const std::exception& e) {
        detail::logFailure("prepareSearchIndex", e);
        return;
    }

    std::lock_guard lock(m_catalogMutex);
    try {
        // The same connection, not merely one at the same address.
        if (!catalogueReady() || m_catalogueOpenings != opening || m_connections->catalog->getHandle() != connection)
            return;
        int64_t c = 0;
        int64_t v = 0;
        readStamps(c, v);
        if (c != changes || v != dataVersion || m_classificationBatches != classificationBatches)
            return;  // written meanwhile: the next search reads the names itself
        if (!indexCurrent)
            m_searchIndex = std::move(fresh);
        // The held index may have been replaced while the lock was free. Rowids are of use only to
        // an index of the same state, so it is tested again before the mask is stored.
        if (!m_searchIndex || !m_searchIndex->isCurrent(connection, changes, dataVersion))
            return;
        if (!condition.empty())
            m_searchIndex->storeConditionMask(condition, conditionRows);
    } catch (const std::exception& e) {
        detail::logFailure("prepareSearchIndex", e);
    }
}

// A limit below 1 reads the whole catalogue and ignores the offset. The rows are not sorted,
// unlike those of the list queries. On failure the records are emptied, so no partial list is
// handed out.
bool FontDatabase::getFastCatalogSummary(int32_t limit, int32_t offset, std::vector<DbFontRecord>& records)
{
    std::unique_lock lock(m_catalogMutex);
    records.clear();
    if (!catalogueReady())
        return false;
    try {
        // No Google flag: isGoogle stays false.
        const bool whole = limit < 1;
        // A negative count must not reach reserve, where the cast would make it enormous, so it
        // becomes 0 and only the hint is lost.
        records.reserve(static_cast<std::size_t>(whole ? std::max<int64_t>(getCatalogFontCount(), 0) : limit));
        withListStatements(lock, [&](auto&& prepare) {
            SQLite::Statement& q =
                prepare(std::string(kRowQuery) + (whole ? "FROM fonts;" : "FROM fonts LIMIT ? OFFSET ?;"));
            const std::unique_ptr<SQLite::Statement, void (*)(SQLite::Statement*)> resetAfter(
                &q, [](SQLite::Statement* used) { (void)used->tryReset(); });
            if (!whole) {
                q.bind(1, limit);
                q.bind(2, offset);
            }
            while (q.executeStep())
                records.push_back(readRecord(q, false));
            return true;
        });
    } catch (const std::exception& e) {
        detail::logFailure("getFastCatalogSummary", e);
        records.clear();
        return false;
    }
    return true;
}

std::vector<DbFontRecord> FontDatabase::getFastCatalogSummary(int32_t limit, int32_t offset)
{
    std::vector<DbFontRecord> records;
    // A failed read is logged by the reader; this form answers empty.
    (void)getFastCatalogSummary(limit, offset, records);
    return records;
}

}  // namespace Kernova
