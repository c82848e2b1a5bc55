/*
 * Keeps a folded copy of the catalogue's font names in memory and answers typed searches from it.
 * build reads the fonts table once, stores each distinct text once in m_text and describes a row
 * by small indexes, then groups the rows by each of those indexes. search tests each word against
 * the distinct values, turns the hits into row masks through the groupings, intersects the masks,
 * and ranks the rows left to pick one spelling per family. Row numbers are places in the last
 * build, so condition masks hold only for that build and are dropped by clear. A caller checks
 * isCurrent first and builds again when it says no.
 */
#include "db/FontSearchIndex.h"

#include "db/SearchRule.h"
#include "db/detail/ColumnText.h"
#include "platform/AsciiText.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <variant>

namespace Kernova {

std::string foldAscii(std::string text)
{
    Text::lowerAsciiInPlace(text);
    return text;
}

namespace {

// SQLite's TRIM(x) != '' : something besides spaces.
bool hasNonSpace(const std::string& s)
{
    // Only the space character counts as blank here, so a name made of tabs passes; an empty
    // string does not.
    return s.find_first_not_of(' ') != std::string::npos;
}

// One text for a condition and its values, each value tagged with its kind
// and length so that no two conditions share a key.
std::string conditionKey(const SqlCondition& condition)
{
    // For the sql "x = ?" with the text value "ab" the key is the sql, a 0x1f byte and "s2:ab".
    std::string key = condition.sql;
    for (const auto& value : condition.values) {
        key += '\x1f';
        // The letter in front keeps a null, the integer 1 and the text "1" apart.
        if (std::holds_alternative<std::nullptr_t>(value)) {
            key += 'n';
        } else if (const auto* i = std::get_if<int64_t>(&value)) {
            key += 'i' + std::to_string(*i);
        } else if (const auto* d = std::get_if<double>(&value)) {
            // 17 significant digits tell any two different finite doubles apart, and 40 bytes hold
            // the letter, sign, digits, point and exponent.
            char buffer[40];
            std::snprintf(buffer, sizeof buffer, "d%.17g", *d);
            key += buffer;
        } else {
            // The length comes before the text, so a value that itself contains 0x1f or a letter
            // and digits cannot pass for two values.
            const std::string& text = std::get<std::string>(value);
            key += 's' + std::to_string(text.size()) + ':' + text;
        }
    }
    return key;
}

}  // namespace

// The pointer leads into m_conditionMasks: use it before the next storeConditionMask,
// updateClasses, forgetConditions, clear or build. A hit does not move the entry, so entries age
// by when they were stored and not by when they were last used.
const FontSearchIndex::RowMask* FontSearchIndex::conditionMask(const SqlCondition& condition) const
{
    // Saves writing out the key when nothing is remembered.
    if (m_conditionMasks.empty())
        return nullptr;
    const std::string key = conditionKey(condition);
    for (const auto& [k, mask] : m_conditionMasks) {
        if (k == key)
            return &mask;
    }
    return nullptr;
}

// Turns ascending catalogue ids into one flag per row of this build and puts the mask in front of
// the others. The returned pointer is valid as long as the one from conditionMask.
const FontSearchIndex::RowMask* FontSearchIndex::storeConditionMask(const SqlCondition& condition,
                                                             const std::vector<int64_t>& rowids)
{
    std::string key = conditionKey(condition);
    // An older mask under the same key goes first, so a key stands in the list at most once.
    for (auto it = m_conditionMasks.begin(); it != m_conditionMasks.end(); ++it) {
        if (it->first == key) {
            m_conditionMasks.erase(it);
            break;
        }
    }
    // Both lists ascend by row id: one merge sets the flags.
    RowMask mask((m_rows.size() + 63) / 64, 0);
    std::size_t r = 0;
    for (const int64_t id : rowids) {
        // With rows of ids 2, 5, 9 and `rowids` 5, 7, 9: 5 stops at row 1 and sets its bit, 7
        // moves on to row 2 and sets nothing, 9 sets bit 2. Ids without a row are expected, since
        // build leaves out names made of spaces only while readConditionRows returns them. Ids out
        // of order would be missed, because r does not go back.
        while (r < m_rows.size() && rowid(r) < id)
            ++r;
        if (r == m_rows.size())
            break;
        if (rowid(r) == id)
            mask[r / 64] |= uint64_t{1} << (r % 64);
    }
    m_conditionMasks.emplace_front(std::move(key), std::move(mask));
    // The new mask is in front, so the oldest ones fall off the back and the one returned stays.
    while (m_conditionMasks.size() > kRememberedConditions)
        m_conditionMasks.pop_back();
    return &m_conditionMasks.front().second;
}

std::vector<int64_t> FontSearchIndex::readConditionRows(SQLite::Database& db, const SqlCondition& condition)
{
    std::vector<int64_t> rowids;
    // The parentheses keep an OR inside the condition from reaching past the family_name test, and
    // the order by rowid is what the merge in storeConditionMask relies on.
    SQLite::Statement q(db, "SELECT rowid FROM fonts WHERE family_name IS NOT NULL AND (" + condition.sql +
                                ") ORDER BY rowid");
    bindSqlValues(q, 1, condition.values);
    while (q.executeStep())
        rowids.push_back(q.getColumn(0).getInt64());
    return rowids;
}

bool FontSearchIndex::isCurrent(const void* connection, int64_t changes, int64_t dataVersion) const
{
    // The null test makes a cleared index stale even for a caller that passes a null connection
    // and -1 for both counts.
    return m_connection != nullptr && m_connection == connection && m_changes == changes
           && m_dataVersion == dataVersion;
}

void FontSearchIndex::clear()
{
    // Swapped with empty ones, so that the memory goes as well.
    std::string().swap(m_text);
    std::vector<Row>().swap(m_rows);
    std::vector<uint32_t>().swap(m_rowids);
    std::vector<int64_t>().swap(m_wideRowids);
    std::vector<Family>().swap(m_families);
    std::vector<std::pair<uint32_t, Span>>().swap(m_otherNames);
    std::vector<Span>().swap(m_values);
    std::vector<People>().swap(m_people);
    std::vector<Span>().swap(m_suffixes);
    std::vector<Span>().swap(m_styles);
    std::string().swap(m_familyText);
    std::vector<uint32_t>().swap(m_familyStarts);
    std::string().swap(m_despacedText);
    std::vector<uint32_t>().swap(m_despacedStarts);
    std::vector<uint32_t>().swap(m_familyOrder);
    m_rowsByFamily = {};
    m_rowsByPeople = {};
    m_rowsBySuffix = {};
    m_rowsByClass = {};
    m_taggedRows.clear();
    m_conditionMasks.clear();
    // With these stamps isCurrent is false until a build succeeds.
    m_connection = nullptr;
    m_changes = -1;
    m_dataVersion = -1;
}

const std::unordered_set<int64_t>* FontSearchIndex::taggedRows(const std::string& tagId) const
{
    // Null means the tag's rows were not stored since the last clear; an empty set means they were
    // stored and there are none.
    const auto it = m_taggedRows.find(tagId);
    return it == m_taggedRows.end() ? nullptr : &it->second;
}

void FontSearchIndex::storeTaggedRows(const std::string& tagId, std::unordered_set<int64_t> rows)
{
    m_taggedRows[tagId] = std::move(rows);
}

// Binary search in whichever id list is in use. In an index without rows both lists are empty and
// the result is 0, which is also m_rows.size(), so callers can test for "none" the same way.
std::size_t FontSearchIndex::rowOf(int64_t id) const
{
    if (m_wideRowids.empty()) {
        // An id that does not fit 32 bits cannot be in the narrow list, and is answered before the
        // cast would change its value.
        if (id < 0 || id > UINT32_MAX)
            return m_rows.size();
        const auto it = std::lower_bound(m_rowids.begin(), m_rowids.end(), static_cast<uint32_t>(id));
        return it != m_rowids.end() && *it == id ? static_cast<std::size_t>(it - m_rowids.begin()) : m_rows.size();
    }
    const auto it = std::lower_bound(m_wideRowids.begin(), m_wideRowids.end(), id);
    return it != m_wideRowids.end() && *it == id ? static_cast<std::size_t>(it - m_wideRowids.begin()) : m_rows.size();
}

void FontSearchIndex::updateClasses(const std::vector<std::pair<int64_t, int32_t>>& classes)
{
    for (const auto& [id, classification] : classes) {
        const std::size_t row = rowOf(id);
        // Ids without a row, such as those of blank names, are passed over. Classes outside 0-8
        // become -1, which keeps classGroup within its ten groups.
        if (row < m_rows.size())
            m_rows[row].classification =
                static_cast<int8_t>(classification >= 0 && classification <= 8 ? classification : -1);
    }
    // A row that changes class shifts the places of the rows in the groups between, so the whole
    // grouping is made again.
    if (!classes.empty())
        m_rowsByClass = group(m_rows, kClassGroups, classGroup);
    m_conditionMasks.clear();
}

// Puts together what build took apart. For the family "roboto mono" and the name
// "robotomono-bold", the prefix is 10 with kDespaced set: ten characters of "robotomono", then the
// suffix "-bold".
void FontSearchIndex::postscript(const Row& row, std::string& out) const
{
    const Family& family = m_families[row.family];
    const std::string_view from = spanText((row.prefix & kDespaced) ? family.despaced : family.folded);
    // The flag bit is masked off to get the length. It cannot run past the name, because build
    // counted it as characters shared with that same name.
    out.assign(from.data(), row.prefix & ~kDespaced);
    out.append(spanText(m_suffixes[row.suffix]));
}

std::string_view FontSearchIndex::storedName(std::size_t row) const
{
    // m_otherNames ascends by row because build appends to it in row order. A row that is not in
    // it is spelled as its family's first row was.
    const auto it = std::lower_bound(m_otherNames.begin(), m_otherNames.end(), row,
                                     [](const std::pair<uint32_t, Span>& other, std::size_t r) { return other.first < r; });
    if (it != m_otherNames.end() && it->first == row)
        return spanText(it->second);
    return spanText(m_families[m_rows[row].family].name);
}

template <typename KeyOf>
FontSearchIndex::Grouping FontSearchIndex::group(const std::vector<Row>& rows, std::size_t groups, KeyOf keyOf)
{
    // Counted, then placed: each group's rows stay in row order.
    Grouping g;
    // Counts go one place up, so that summing them gives each group's start. With keys 1, 0, 1 and
    // two groups, starts becomes 0, 1, 2 and after the sum 0, 1, 3, and rows becomes 1, 0, 2.
    // keyOf must return less than `groups`.
    g.starts.assign(groups + 1, 0);
    for (const Row& row : rows)
        ++g.starts[keyOf(row) + 1];
    for (std::size_t k = 0; k < groups; ++k)
        g.starts[k + 1] += g.starts[k];
    g.rows.resize(rows.size());
    // A moving copy of the starts: each group's next free place, while starts itself stays as it
    // is.
    std::vector<uint32_t> next(g.starts.begin(), g.starts.end() - 1);
    for (std::size_t i = 0; i < rows.size(); ++i)
        g.rows[next[keyOf(rows[i])]++] = static_cast<uint32_t>(i);
    return g;
}

bool FontSearchIndex::build(SQLite::Database& db, const void* connection, int64_t changes, int64_t dataVersion)
{
    // Also resets the stamps, so a build that stops halfway leaves an index that is not current.
    clear();
    // Each distinct text is kept once; these find it again while the rows
    // are read, and go when the build ends.
    std::unordered_map<std::string, uint32_t> familyIds;
    std::unordered_map<std::string, uint32_t> valueIds;
    std::unordered_map<std::string, uint32_t> suffixIds;
    std::unordered_map<std::string, uint32_t> styleIds;
    std::unordered_map<std::string, Span> otherNames;
    std::unordered_map<std::string, uint32_t> peopleIds;
    std::vector<int64_t> rowids;
    // Appends a text to m_text and returns where it lies. Spans are offsets and so outlive a
    // reallocation of m_text; a string_view from spanText does not, and must not be held across a
    // call to this.
    const auto keep = [this](std::string_view t) {
        if (m_text.size() + t.size() > UINT32_MAX)
            throw std::length_error("search names beyond 4 GiB");
        const Span span{static_cast<uint32_t>(m_text.size()), static_cast<uint32_t>(t.size())};
        m_text.append(t);
        return span;
    };
    // The index of a folded text in `spans`, added on first sight. Empty text gets 0, the entry
    // reserved below, which search leaves out of its tests.
    const auto idOf = [&](std::unordered_map<std::string, uint32_t>& ids, std::vector<Span>& spans,
                          std::string folded) -> uint32_t {
        if (folded.empty())
            return 0;
        const auto [it, inserted] = ids.try_emplace(std::move(folded), static_cast<uint32_t>(spans.size()));
        if (inserted)
            spans.push_back(keep(it->first));
        return it->second;
    };
    try {
        // Entry 0 stands for empty in both lists and has to be there before the first idOf, or the
        // first real text would get index 0.
        m_values.emplace_back();
        m_styles.emplace_back();
        // Cut like the list queries: no real name comes near 4 KiB.
        SQLite::Statement q(db, "SELECT rowid, family_name, postscript_name, COALESCE(classification, -1), "
                                "style_name, designer, foundry FROM fonts WHERE family_name IS NOT NULL ORDER BY rowid");
        const auto text = [&q](int column) { return std::string(detail::cutColumn(q.getColumn(column), 4096)); };
        while (q.executeStep()) {
            std::string family = text(1);
            // Rows skipped here get no row number, so a row's place and its catalogue id have to
            // be matched through rowOf or rowid.
            if (!hasNonSpace(family))
                continue;
            Row row;
            std::string folded = foldAscii(family);
            // The map takes the index the family is about to get, so the push_back below must
            // follow in the same pass.
            const auto [it, inserted] = familyIds.try_emplace(folded, static_cast<uint32_t>(m_families.size()));
            if (inserted) {
                Family f;
                f.folded = keep(folded);
                std::string despaced = folded;
                despaced.erase(std::remove(despaced.begin(), despaced.end(), ' '), despaced.end());
                // Equal length means there was no space to remove, and one span serves both names;
                // the stored name shares it too when it is already in lower case.
                f.despaced = despaced.size() == folded.size() ? f.folded : keep(despaced);
                f.name = family == folded ? f.folded : keep(family);
                m_families.push_back(f);
            }
            row.family = it->second;
            const Family& f = m_families[row.family];
            // A case variant such as "ARIAL" after "Arial" belongs to the same family but keeps
            // its own spelling, stored once per distinct spelling.
            if (spanText(f.name) != family) {
                const auto [other, added] = otherNames.try_emplace(family);
                if (added)
                    other->second = keep(family);
                m_otherNames.emplace_back(static_cast<uint32_t>(m_rows.size()), other->second);
            }

            const std::string ps = foldAscii(text(2));
            // Counts the leading characters two names share, at most 0x7fff, since the top bit of
            // Row::prefix is the kDespaced flag.
            const auto common = [&ps](std::string_view from) {
                const std::size_t n = std::min({ps.size(), from.size(), std::size_t{0x7fff}});
                std::size_t i = 0;
                while (i < n && ps[i] == from[i])
                    ++i;
                return static_cast<uint16_t>(i);
            };
            const uint16_t inFolded = common(spanText(f.folded));
            const uint16_t inDespaced = common(spanText(f.despaced));
            // For "Roboto Mono" and "RobotoMono-Bold" the folded name shares 6 characters and the
            // despaced one 10, so the prefix is 10 with the flag and the suffix "-bold". On a tie
            // the folded name is used.
            row.prefix = inDespaced > inFolded ? static_cast<uint16_t>(inDespaced | kDespaced) : inFolded;
            // A PostScript name that is wholly a prefix gives an empty suffix, which is an entry
            // like the others.
            const auto [suffix, newSuffix] =
                suffixIds.try_emplace(ps.substr(row.prefix & ~kDespaced), static_cast<uint32_t>(m_suffixes.size()));
            if (newSuffix)
                m_suffixes.push_back(keep(suffix->first));
            row.suffix = suffix->second;

            const int64_t classification = q.getColumn(3).getInt64();
            row.classification = static_cast<int8_t>(classification >= 0 && classification <= 8 ? classification : -1);

            const People made{idOf(valueIds, m_values, foldAscii(text(5))), idOf(valueIds, m_values, foldAscii(text(6))),
                              idOf(styleIds, m_styles, foldAscii(text(4)))};
            // The three indexes are compared by their raw bytes. That works because People is
            // three uint32_t without padding; a member that brought padding would make equal
            // entries look different.
            const auto [people, newPeople] = peopleIds.try_emplace(
                std::string(reinterpret_cast<const char*>(&made), sizeof made), static_cast<uint32_t>(m_people.size()));
            if (newPeople)
                m_people.push_back(made);
            row.people = people->second;

            m_rows.push_back(row);
            rowids.push_back(q.getColumn(0).getInt64());
        }
    } catch (...) {
        // A failed read, a length_error from keep and a failed allocation all end here, and the
        // partly filled lists are dropped.
        clear();
        return false;
    }
    // One id outside the 32-bit range moves all of them to the wide list, so rowid and rowOf need
    // to look at one list only.
    if (std::all_of(rowids.begin(), rowids.end(), [](int64_t id) { return id >= 0 && id <= UINT32_MAX; }))
        m_rowids.assign(rowids.begin(), rowids.end());
    else
        m_wideRowids = std::move(rowids);
    try {
        // Lays the names out for markFamilies: "arial" and "lato" give "arial\0lato\0" with starts
        // 0, 6, 11. The last start is the end of the text, so that starts[f + 1] exists for the
        // last family as well.
        const auto lay = [this](std::string& text, std::vector<uint32_t>& starts, Span Family::*name) {
            starts.reserve(m_families.size() + 1);
            for (const Family& f : m_families) {
                if (text.size() + (f.*name).size + 1 > UINT32_MAX)
                    throw std::length_error("family names beyond 4 GiB");
                starts.push_back(static_cast<uint32_t>(text.size()));
                text.append(spanText(f.*name));
                text.push_back('\0');
            }
            starts.push_back(static_cast<uint32_t>(text.size()));
        };
        lay(m_familyText, m_familyStarts, &Family::folded);
        lay(m_despacedText, m_despacedStarts, &Family::despaced);
        m_rowsByFamily = group(m_rows, m_families.size(), [](const Row& row) { return row.family; });
        // Families by folded name (no two share one), for the result order.
        std::vector<uint32_t> byName(m_families.size());
        for (uint32_t f = 0; f < byName.size(); ++f)
            byName[f] = f;
        std::sort(byName.begin(), byName.end(), [this](uint32_t a, uint32_t b) {
            return spanText(m_families[a].folded) < spanText(m_families[b].folded);
        });
        // Turns the sorted list around, from place to family into family to place. Families read
        // as "roboto", "arial", "lato" give byName 1, 2, 0 and m_familyOrder 2, 0, 1, and search
        // then compares numbers instead of names.
        m_familyOrder.assign(m_families.size(), 0);
        for (uint32_t place = 0; place < byName.size(); ++place)
            m_familyOrder[byName[place]] = place;
        m_rowsByPeople = group(m_rows, m_people.size(), [](const Row& row) { return row.people; });
        m_rowsBySuffix = group(m_rows, m_suffixes.size(), [](const Row& row) { return row.suffix; });
        m_rowsByClass = group(m_rows, kClassGroups, classGroup);
    } catch (...) {
        clear();
        return false;
    }
    // Held for the session: no spare capacity.
    m_text.shrink_to_fit();
    m_rows.shrink_to_fit();
    m_families.shrink_to_fit();
    m_otherNames.shrink_to_fit();
    m_values.shrink_to_fit();
    m_people.shrink_to_fit();
    m_suffixes.shrink_to_fit();
    m_styles.shrink_to_fit();
    // Set last, so that isCurrent can hold only for a complete index.
    m_connection = connection;
    m_changes = changes;
    m_dataVersion = dataVersion;
    return true;
}

// Only sets flags and does not clear them, so `has` must come in zeroed with one entry per family.
void FontSearchIndex::markFamilies(const std::string& text, const std::vector<uint32_t>& starts, std::string_view word,
                                   std::vector<char>& has)
{
    const std::size_t families = starts.empty() ? 0 : starts.size() - 1;
    // An empty word goes this way too and is found in each name.
    if (word.empty() || word.find('\0') != std::string_view::npos) {
        // A word with the separator in it: each name on its own.
        for (std::size_t f = 0; f < families; ++f)
            has[f] = std::string_view(text).substr(starts[f], starts[f + 1] - starts[f] - 1).find(word)
                     != std::string_view::npos;
        return;
    }
    // A word without NUL never spans two names: each place it is found lies
    // in one family's, and the search goes on from the next one.
    std::size_t f = 0;
    // In "arial\0lato\0" the word "la" is found at 6; starts[1] is 6, so f moves to 1 and has[1]
    // is set. The NUL keeps "ll" from matching across the two names. Going on from starts[f + 1]
    // skips further hits in a family already marked.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, starts[f + 1])) {
        while (starts[f + 1] <= at)
            ++f;
        has[f] = 1;
        // After the last family there is nothing left to search.
        if (f + 1 >= families)
            break;
    }
}

std::vector<std::string> FontSearchIndex::search(const std::string& text, const std::vector<std::string>& terms,
                                                 const std::vector<std::unordered_set<int64_t>>& taggedRows,
                                                 int32_t limit, int32_t offset,
                                                 const RowMask* allowed) const
{
    std::vector<std::string> folded;
    folded.reserve(terms.size());
    for (const auto& t : terms)
        folded.push_back(foldAscii(t));

    // Each word tested once per family, style, class and designer or
    // foundry (these as whole words only).
    std::vector<std::vector<char>> familyHas(folded.size(), std::vector<char>(m_families.size(), 0));
    std::vector<std::vector<char>> styleHas(folded.size(), std::vector<char>(m_styles.size(), 0));
    std::vector<std::array<char, 10>> classHas(folded.size());  // class + 1
    // Per word and designer-foundry-style entry: whether its style holds
    // the word, and whether its designer or foundry does, as whole word.
    enum : char { kStyleHolds = 1, kMakersHold = 2 };
    std::vector<std::vector<char>> peopleHas(folded.size(), std::vector<char>(m_people.size(), 0));
    // Filled anew for each word. Entry 0 stays 0, so a row without a designer or foundry does not
    // match through it.
    std::vector<char> valueHas(m_values.size(), 0);
    for (std::size_t t = 0; t < folded.size(); ++t) {
        markFamilies(m_familyText, m_familyStarts, folded[t], familyHas[t]);
        for (std::size_t x = 1; x < m_styles.size(); ++x)
            styleHas[t][x] = spanText(m_styles[x]).find(folded[t]) != std::string_view::npos;
        classHas[t].fill(0);
        // Place 0 belongs to rows without a class and stays 0, so these are not found through a
        // class name.
        for (int c = 0; c <= 8; ++c)
            classHas[t][static_cast<std::size_t>(c + 1)] =
                foldAscii(std::string(classificationName(c))).find(folded[t]) != std::string::npos;
        for (std::size_t v = 1; v < m_values.size(); ++v)
            valueHas[v] = holdsWholeWord(spanText(m_values[v]), folded[t]);
        // Joins the style and maker tests into one byte per entry, so a row needs a single lookup
        // for both.
        for (std::size_t p = 0; p < m_people.size(); ++p)
            peopleHas[t][p] = static_cast<char>((styleHas[t][m_people[p].style] ? kStyleHolds : 0)
                                                | (valueHas[m_people[p].designer] || valueHas[m_people[p].foundry]
                                                       ? kMakersHold
                                                       : 0));
    }
    // A PostScript name holds a word when its shared rest does; otherwise
    // only when the word lies in its family's name (folded or despaced, as
    // the row's name starts) or the rest starts with a tail of the word, so
    // that the word can cross into it. Only then is the name written out.
    enum : char { kSuffixLacks = 0, kSuffixHolds = 1, kSuffixMayCross = 2 };
    std::vector<std::vector<char>> suffixState(folded.size(), std::vector<char>(m_suffixes.size(), kSuffixLacks));
    std::vector<std::vector<char>> despacedHas(folded.size());
    for (std::size_t t = 0; t < folded.size(); ++t) {
        const std::string_view word = folded[t];
        for (std::size_t x = 0; x < m_suffixes.size(); ++x) {
            const std::string_view suffix = spanText(m_suffixes[x]);
            if (suffix.find(word) != std::string_view::npos) {
                suffixState[t][x] = kSuffixHolds;
                continue;
            }
            // Tries each proper tail of the word. For "mono-b" the tail "-b" starts the suffix
            // "-bold", so "robotomono-bold" may hold the word; "roman-b" gives the same state, and
            // only the written-out name tells that it does not match.
            for (std::size_t j = 1; j < word.size(); ++j) {
                if (suffix.starts_with(word.substr(j))) {
                    suffixState[t][x] = kSuffixMayCross;
                    break;
                }
            }
        }
        despacedHas[t].assign(m_families.size(), 0);
        markFamilies(m_despacedText, m_despacedStarts, word, despacedHas[t]);
    }

    const std::string whole = foldAscii(text);
    // `terms` must hold at least one word: its first decides the ranks 2, 3 and 4.
    const std::string& first = folded.front();
    const std::string laterWord = " " + first;
    // The family part of a row's rank (5: none of the family tests hold).
    std::vector<int8_t> familyRank(m_families.size(), -1);
    // Worked out on first use and kept, with -1 for not yet known. For the text "open s" and the
    // first word "open": "open sans" gets 1, "open type" 2, "the open" 3 and "reopen" 5. The tests
    // run from best to worst, so their order matters.
    auto rankOfFamily = [&](uint32_t f) {
        int8_t& r = familyRank[f];
        if (r < 0) {
            const std::string_view name = spanText(m_families[f].folded);
            if (name == whole)
                r = 0;
            else if (name.starts_with(whole))
                r = 1;
            else if (name.starts_with(first))
                r = 2;
            else if (name.find(laterWord) != std::string_view::npos)
                r = 3;
            else
                r = 5;
        }
        return r;
    };

    // The rows each word's tags and collections name, as flags by row.
    std::vector<RowMask> tagged(folded.size());
    // `taggedRows` may be shorter than the word list; words past its end have no tagged rows.
    for (std::size_t t = 0; t < folded.size() && t < taggedRows.size(); ++t) {
        // The mask stays without any words, which isTagged and the candidate loop take as "no
        // tagged rows".
        if (taggedRows[t].empty())
            continue;
        tagged[t].assign((m_rows.size() + 63) / 64, 0);
        for (const int64_t id : taggedRows[t]) {
            const std::size_t r = rowOf(id);
            if (r < m_rows.size())
                tagged[t][r / 64] |= uint64_t{1} << (r % 64);
        }
    }
    const auto isTagged = [&tagged](std::size_t t, std::size_t row) {
        return !tagged[t].empty() && ((tagged[t][row / 64] >> (row % 64)) & 1) != 0;
    };

    // 127 marks a family with no matching row; real ranks run from 0 to 6.
    std::vector<int8_t> best(m_families.size(), 127);
    // Families that differ only in case are one group.
    std::vector<uint32_t> shownRow(m_families.size(), 0);
    std::string ps;  // the row's PostScript name, written when first needed
    // Tests one row against all words and, when it matches, lets it compete for its family. The
    // candidate masks can let through rows that do not match, so the full test is needed here.
    const auto visit = [&](std::size_t i) {
        const Row& row = m_rows[i];
        // Kept per row, while the buffer `ps` is shared: without a fresh flag the previous row's
        // name would be read.
        bool psWritten = false;
        const auto postscriptName = [&]() -> const std::string& {
            if (!psWritten) {
                postscript(row, ps);
                psWritten = true;
            }
            return ps;
        };
        const auto inPostscript = [&](std::size_t t) {
            const char state = suffixState[t][row.suffix];
            if (state == kSuffixHolds)
                return true;
            // The row's prefix was cut from one of the two names, so only that one can hold a word
            // lying in the prefix.
            const bool inFamily =
                (row.prefix & kDespaced) ? despacedHas[t][row.family] : familyHas[t][row.family];
            // The word is not in the suffix, cannot cross into it and is not in the name the
            // prefix came from, so it cannot be in the PostScript name. A hit in the family alone
            // proves nothing, since the prefix may end before it; then the written name decides.
            if (state == kSuffixLacks && !inFamily)
                return false;
            return postscriptName().find(folded[t]) != std::string::npos;
        };
        const auto inNames = [&](std::size_t t) {
            return familyHas[t][row.family] || (peopleHas[t][row.people] & kStyleHolds) || inPostscript(t);
        };
        bool all = true;
        // Each word may be found in a different place, one in the style and another through a tag,
        // but none may be missing.
        for (std::size_t t = 0; t < folded.size() && all; ++t) {
            all = inNames(t) || classHas[t][static_cast<std::size_t>(row.classification + 1)]
                  || (peopleHas[t][row.people] & kMakersHold)
                  || isTagged(t, i);
        }
        if (!all)
            return;
        int8_t r = rankOfFamily(row.family);
        // Tried only when the family tests gave nothing, which spares writing the name for better
        // ranks.
        if (r == 5 && postscriptName().starts_with(first))
            r = 4;
        if (r == 5) {
            for (std::size_t t = 0; t < folded.size() && r == 5; ++t) {
                if (!inNames(t))
                    r = 6;  // found through its class, a tag or a maker only
            }
        }
        // The family shows the name of its best row, the first of equals
        // (the row SQLite takes for the group's least rank).
        if (r < best[row.family]) {
            shownRow[row.family] = static_cast<uint32_t>(i);
            best[row.family] = r;
        }
    };
    // The rows that may answer every word: for each word, the rows of the
    // families, style-and-maker entries, classes and PostScript suffixes
    // whose tests above hold it (a row whose suffix lacks the word holds it
    // in its PostScript name only where its family's folded or despaced
    // name does), and its tagged rows. Only these are looked at, in row
    // order, so that each family keeps the first of its best rows.
    RowMask candidates;
    for (std::size_t t = 0; t < folded.size(); ++t) {
        // Starts from the word's tagged rows and adds the rows of each matching group.
        RowMask mask = tagged[t].empty() ? RowMask((m_rows.size() + 63) / 64, 0) : tagged[t];
        const auto mark = [&mask](const Grouping& rows, std::size_t group) {
            for (uint32_t k = rows.starts[group]; k < rows.starts[group + 1]; ++k)
                mask[rows.rows[k] / 64] |= uint64_t{1} << (rows.rows[k] % 64);
        };
        for (std::size_t f = 0; f < m_families.size(); ++f)
            if (familyHas[t][f] || despacedHas[t][f])
                mark(m_rowsByFamily, f);
        for (std::size_t p = 0; p < m_people.size(); ++p)
            if (peopleHas[t][p])
                mark(m_rowsByPeople, p);
        for (std::size_t x = 0; x < m_suffixes.size(); ++x)
            if (suffixState[t][x] != kSuffixLacks)
                mark(m_rowsBySuffix, x);
        for (std::size_t c = 0; c < classHas[t].size(); ++c)
            if (classHas[t][c])
                mark(m_rowsByClass, c);
        if (t == 0) {
            candidates = std::move(mask);
        } else {
            // A row stays a candidate only if each word so far named it.
            for (std::size_t w = 0; w < candidates.size(); ++w)
                candidates[w] &= mask[w];
        }
    }
    for (std::size_t w = 0; w < candidates.size(); ++w) {
        // `allowed` must come from the same build: it is read word by word alongside the
        // candidates and needs the same length.
        uint64_t bits = candidates[w] & (allowed ? (*allowed)[w] : ~uint64_t{0});
        while (bits != 0) {
            // Takes the lowest set bit and the next line clears it, so rows come in ascending
            // order: bit 3 of word 1 is row 67.
            visit(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
            bits &= bits - 1;
        }
    }

    std::vector<uint32_t> matched;
    for (uint32_t f = 0; f < m_families.size(); ++f) {
        if (best[f] != 127)
            matched.push_back(f);
    }
    // No two families share a place in m_familyOrder, so the order has no ties and successive
    // pages neither repeat nor skip a family while the index stays the same.
    const auto less = [&](uint32_t a, uint32_t b) {
        if (best[a] != best[b])
            return best[a] < best[b];
        return m_familyOrder[a] < m_familyOrder[b];
    };
    // A negative offset counts as 0, and one past the end gives an empty result. With 10 matches,
    // offset 8 and limit 5 the page runs from 8 to 10.
    const std::size_t start = std::min<std::size_t>(matched.size(), static_cast<std::size_t>(std::max(offset, 0)));
    const std::size_t end = limit > 0 ? std::min<std::size_t>(matched.size(), start + static_cast<std::size_t>(limit))
                                      : matched.size();
    // Only the first `end` places need to be in order when the page stops before the last match.
    if (end < matched.size())
        std::partial_sort(matched.begin(), matched.begin() + static_cast<std::ptrdiff_t>(end), matched.end(), less);
    else
        std::sort(matched.begin(), matched.end(), less);
    std::vector<std::string> out;
    out.reserve(end - start);
    // The names are copied out of m_text, so the result outlives a later clear or build.
    for (std::size_t i = start; i < end; ++i)
        out.emplace_back(storedName(shownRow[matched[i]]));
    return out;
}

}  // namespace Kernova
