#pragma once

#include "db/SqlCondition.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace SQLite {
class Database;
}

namespace Kernova {

// The searchable names of every catalogue row kept in memory, so that a typed
// search answers without reading the catalogue: family, style
// and PostScript names, class, designer and foundry, folded the way SQLite's
// LIKE folds (ASCII letters only), searched by the rule of SearchRule.h.
// Families, styles, designers and foundries are stored once each, so a
// search word is tested once per distinct value, and only the rows whose
// values hold every word are looked at. It is held for the session
// and grows with the catalogue, so a row takes a few bytes of its own:
// indexes into shared texts, all kept in one buffer.
//
// Not thread-safe: the database uses it under its catalogue lock.
class FontSearchIndex {
public:
    // One bit per row, row i at bit i % 64 of word i / 64.
    using RowMask = std::vector<uint64_t>;

    // Whether the index was built from the catalogue as it is now: the same
    // connection with the same change count and data version.
    bool isCurrent(const void* connection, int64_t changes, int64_t dataVersion) const;
    // Reads every row; false (and an empty index) when the read fails.
    bool build(SQLite::Database& db, const void* connection, int64_t changes, int64_t dataVersion);
    void clear();

    // The family names whose rows hold every word of `terms` (in a name or
    // the class's name, as a whole word in the designer or foundry, or,
    // through `taggedRows[i]`, in a tag name matching word i), grouped
    // without regard to ASCII case and ordered as the catalogue orders a
    // search: exact family, family starting with the text, with the first
    // word, a later family word starting with it, PostScript name starting
    // with it, every word in a name, anything else; then by name.
    // `limit` < 1 returns all. With `allowed` (one flag per row, from
    // conditionMask), only rows whose flag is set count.
    std::vector<std::string> search(const std::string& text, const std::vector<std::string>& terms,
                                     const std::vector<std::unordered_set<int64_t>>& taggedRows, int32_t limit,
                                     int32_t offset, const RowMask* allowed = nullptr) const;

    // Which rows satisfy a view's condition, one bit per row, remembered
    // for the last few conditions (a view's facets stay while the user
    // types). Null when the condition was not seen since the last build.
    const RowMask* conditionMask(const SqlCondition& condition) const;
    // Remembers the rows of `condition`: `rowids` are the catalogue rows that
    // satisfy it, in ascending order.
    const RowMask* storeConditionMask(const SqlCondition& condition, const std::vector<int64_t>& rowids);
    // The rows of `condition` in ascending order, as storeConditionMask takes
    // them; raises on a failed read.
    static std::vector<int64_t> readConditionRows(SQLite::Database& db, const SqlCondition& condition);
    static constexpr std::size_t kRememberedConditions = 8;

    // After a write of classes that left the names as they were: the new
    // classes of the rows `classes` names (catalogue id, class), and no held
    // condition, since a condition may test the columns written.
    void updateClasses(const std::vector<std::pair<int64_t, int32_t>>& classes);
    void forgetConditions() { m_conditionMasks.clear(); }

    // The stamps the index was built with (see isCurrent).
    const void* connection() const { return m_connection; }
    int64_t changes() const { return m_changes; }
    int64_t dataVersion() const { return m_dataVersion; }

    std::size_t rowCount() const { return m_rows.size(); }

    // The rows carrying a tag, kept with the names they were read with (a
    // change to the tags changes the catalogue and so rebuilds both).
    const std::unordered_set<int64_t>* taggedRows(const std::string& tagId) const;
    void storeTaggedRows(const std::string& tagId, std::unordered_set<int64_t> rows);

private:
    // A stretch of m_text.
    struct Span {
        uint32_t offset = 0;
        uint32_t size = 0;
    };
    struct Family {
        Span folded;    // ASCII lower case
        Span despaced;  // folded, without its spaces
        Span name;      // as stored for the family's first row
    };
    // A row's PostScript name, folded, is the first `prefix` characters of
    // its family's folded name (or, with kDespaced set, of the despaced one)
    // followed by a suffix kept once for all rows: "Roboto" and
    // "robotomono-bold" keep "-bold", shared by every bold style.
    struct Row {
        uint32_t family = 0;   // index into m_families
        uint32_t people = 0;   // index into m_people: designer, foundry and style
        uint32_t suffix = 0;   // index into m_suffixes
        uint16_t prefix = 0;
        int8_t classification = -1;  // -1 not classified
    };
    static constexpr uint16_t kDespaced = 0x8000;
    // A designer and a foundry, indexes into m_values.
    // A designer, a foundry and a style name, indexes into m_values and
    // m_styles: kept once for all rows that share them.
    struct People {
        uint32_t designer = 0;
        uint32_t foundry = 0;
        uint32_t style = 0;
    };

    // Rows grouped by a key: the rows of group k are rows[starts[k]] up to
    // rows[starts[k + 1]], ascending.
    struct Grouping {
        std::vector<uint32_t> starts;
        std::vector<uint32_t> rows;
    };
    template <typename KeyOf>
    static Grouping group(const std::vector<Row>& rows, std::size_t groups, KeyOf keyOf);
    // A row's class group: no class, then the classes 0-8.
    static constexpr std::size_t kClassGroups = 10;
    static uint32_t classGroup(const Row& row) { return static_cast<uint32_t>(row.classification + 1); }

    std::string_view spanText(Span span) const { return {m_text.data() + span.offset, span.size}; }
    int64_t rowid(std::size_t row) const
    {
        return m_wideRowids.empty() ? static_cast<int64_t>(m_rowids[row]) : m_wideRowids[row];
    }
    // The row with catalogue id `id`, or rowCount() when none.
    std::size_t rowOf(int64_t id) const;
    // The row's folded PostScript name, written into `out`.
    void postscript(const Row& row, std::string& out) const;
    // The family name as stored for `row`.
    std::string_view storedName(std::size_t row) const;

    // Every text the index holds, back to back; the spans point into it.
    std::string m_text;
    std::vector<Row> m_rows;
    // The rows' catalogue ids, ascending: 32 bits each while they fit,
    // otherwise all in m_wideRowids.
    std::vector<uint32_t> m_rowids;
    std::vector<int64_t> m_wideRowids;
    std::vector<Family> m_families;
    // Rows whose stored name differs from their family's (a case variant),
    // ascending by row.
    std::vector<std::pair<uint32_t, Span>> m_otherNames;
    std::vector<Span> m_values;  // folded designers and foundries; 0 is empty
    std::vector<People> m_people;
    std::vector<Span> m_suffixes;
    std::vector<Span> m_styles;  // folded style names as the documents give them; 0 is empty
    // The families' folded names back to back, each ended by a NUL byte, and
    // where each one starts (one entry more: the end), so that a word is
    // looked for in all of them at once; the same for the despaced names.
    std::string m_familyText;
    std::vector<uint32_t> m_familyStarts;
    std::string m_despacedText;
    std::vector<uint32_t> m_despacedStarts;
    // The rows of each family, style-and-maker entry, PostScript suffix and
    // class (its value + 1), each group's ascending.
    std::vector<uint32_t> m_familyOrder;  // each family's place in folded-name order
    Grouping m_rowsByFamily;
    Grouping m_rowsByPeople;
    Grouping m_rowsBySuffix;
    Grouping m_rowsByClass;
    // Sets has[f] for each family whose text (in `text`, laid out as
    // m_familyText) holds `word`.
    static void markFamilies(const std::string& text, const std::vector<uint32_t>& starts, std::string_view word,
                             std::vector<char>& has);
    std::unordered_map<std::string, std::unordered_set<int64_t>> m_taggedRows;
    // Newest first: the key of a condition (its text and values) and its flags.
    std::deque<std::pair<std::string, RowMask>> m_conditionMasks;
    const void* m_connection = nullptr;
    int64_t m_changes = -1;
    int64_t m_dataVersion = -1;
};

// `text` with the ASCII letters in lower case, as LIKE compares them.
std::string foldAscii(std::string text);

}  // namespace Kernova
