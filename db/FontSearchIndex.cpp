#include "db/FontSearchIndex.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstdio>
#include <variant>

namespace Kernova {

std::string foldAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return text;
}

namespace {

std::string columnText(const SQLite::Column& column)
{
    if (column.isNull())
        return {};
    const char* p = column.getText("");
    return std::string(p, static_cast<std::size_t>(column.getBytes()));
}

// SQLite's TRIM(x) != '' : something besides spaces.
bool hasNonSpace(const std::string& s)
{
    return s.find_first_not_of(' ') != std::string::npos;
}

// One text for a condition and its values, each value tagged with its kind
// and length so that no two conditions share a key.
std::string conditionKey(const SqlCondition& condition)
{
    std::string key = condition.sql;
    for (const auto& value : condition.values) {
        key += '\x1f';
        if (std::holds_alternative<std::nullptr_t>(value)) {
            key += 'n';
        } else if (const auto* i = std::get_if<int64_t>(&value)) {
            key += 'i' + std::to_string(*i);
        } else if (const auto* d = std::get_if<double>(&value)) {
            char buffer[40];
            std::snprintf(buffer, sizeof buffer, "d%.17g", *d);
            key += buffer;
        } else {
            const std::string& text = std::get<std::string>(value);
            key += 's' + std::to_string(text.size()) + ':' + text;
        }
    }
    return key;
}

}  // namespace

const std::vector<char>* FontSearchIndex::conditionMask(const SqlCondition& condition) const
{
    if (m_conditionMasks.empty())
        return nullptr;
    const std::string key = conditionKey(condition);
    for (const auto& [k, mask] : m_conditionMasks) {
        if (k == key)
            return &mask;
    }
    return nullptr;
}

const std::vector<char>* FontSearchIndex::storeConditionMask(const SqlCondition& condition,
                                                             const std::vector<int64_t>& rowids)
{
    std::string key = conditionKey(condition);
    for (auto it = m_conditionMasks.begin(); it != m_conditionMasks.end(); ++it) {
        if (it->first == key) {
            m_conditionMasks.erase(it);
            break;
        }
    }
    // Both lists ascend by row id: one merge sets the flags.
    std::vector<char> mask(m_rows.size(), 0);
    std::size_t r = 0;
    for (const int64_t rowid : rowids) {
        while (r < m_rows.size() && m_rows[r].rowid < rowid)
            ++r;
        if (r == m_rows.size())
            break;
        if (m_rows[r].rowid == rowid)
            mask[r] = 1;
    }
    m_conditionMasks.emplace_front(std::move(key), std::move(mask));
    while (m_conditionMasks.size() > kRememberedConditions)
        m_conditionMasks.pop_back();
    return &m_conditionMasks.front().second;
}

std::vector<int64_t> FontSearchIndex::readConditionRows(SQLite::Database& db, const SqlCondition& condition)
{
    std::vector<int64_t> rowids;
    SQLite::Statement q(db, "SELECT rowid FROM fonts WHERE family_name IS NOT NULL AND (" + condition.sql +
                                ") ORDER BY rowid");
    bindSqlValues(q, 1, condition.values);
    while (q.executeStep())
        rowids.push_back(q.getColumn(0).getInt64());
    return rowids;
}

bool FontSearchIndex::isCurrent(const void* connection, int64_t changes, int64_t dataVersion) const
{
    return m_connection != nullptr && m_connection == connection && m_changes == changes
           && m_dataVersion == dataVersion;
}

void FontSearchIndex::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_families.clear();
    m_families.shrink_to_fit();
    m_names.clear();
    m_names.shrink_to_fit();
    m_values.clear();
    m_valueIds.clear();
    m_taggedRows.clear();
    m_conditionMasks.clear();
    m_connection = nullptr;
    m_changes = -1;
    m_dataVersion = -1;
}

const std::unordered_set<int64_t>* FontSearchIndex::taggedRows(const std::string& tagId) const
{
    const auto it = m_taggedRows.find(tagId);
    return it == m_taggedRows.end() ? nullptr : &it->second;
}

void FontSearchIndex::storeTaggedRows(const std::string& tagId, std::unordered_set<int64_t> rows)
{
    m_taggedRows[tagId] = std::move(rows);
}

uint32_t FontSearchIndex::valueId(std::string folded)
{
    if (folded.empty())
        return 0;
    const auto [it, inserted] = m_valueIds.try_emplace(std::move(folded), static_cast<uint32_t>(m_values.size()));
    if (inserted)
        m_values.push_back(it->first);
    return it->second;
}

bool FontSearchIndex::build(SQLite::Database& db, const void* connection, int64_t changes, int64_t dataVersion)
{
    clear();
    m_values.emplace_back();
    std::unordered_map<std::string, uint32_t> familyIds;
    std::unordered_map<std::string, uint32_t> nameIds;
    try {
        // Cut like the list queries: no real name comes near 4 KiB.
        SQLite::Statement q(db, "SELECT rowid, substr(family_name, 1, 4096), substr(postscript_name, 1, 4096), "
                                "substr(json_extract(metadata_json, '$.designer'), 1, 4096), "
                                "substr(json_extract(metadata_json, '$.foundry'), 1, 4096) FROM fonts "
                                "WHERE family_name IS NOT NULL ORDER BY rowid");
        while (q.executeStep()) {
            std::string family = columnText(q.getColumn(1));
            if (!hasNonSpace(family))
                continue;
            Row row;
            row.rowid = q.getColumn(0).getInt64();
            std::string folded = foldAscii(family);
            const auto [it, inserted] = familyIds.try_emplace(folded, static_cast<uint32_t>(m_families.size()));
            if (inserted)
                m_families.push_back({std::move(folded)});
            row.family = it->second;
            const auto [name, added] = nameIds.try_emplace(std::move(family), static_cast<uint32_t>(m_names.size()));
            if (added)
                m_names.push_back(name->first);
            row.name = name->second;
            row.postscript = foldAscii(columnText(q.getColumn(2)));
            row.designer = valueId(foldAscii(columnText(q.getColumn(3))));
            row.foundry = valueId(foldAscii(columnText(q.getColumn(4))));
            m_rows.push_back(std::move(row));
        }
    } catch (...) {
        clear();
        return false;
    }
    m_connection = connection;
    m_changes = changes;
    m_dataVersion = dataVersion;
    return true;
}

std::vector<std::string> FontSearchIndex::search(const std::string& text, const std::vector<std::string>& terms,
                                                 const std::vector<std::unordered_set<int64_t>>& taggedRows,
                                                 int32_t limit, int32_t offset,
                                                 const std::vector<char>* allowed) const
{
    std::vector<std::string> folded;
    folded.reserve(terms.size());
    for (const auto& t : terms)
        folded.push_back(foldAscii(t));

    // Each word tested once per family and once per designer or foundry.
    std::vector<std::vector<char>> familyHas(folded.size(), std::vector<char>(m_families.size(), 0));
    std::vector<std::vector<char>> valueHas(folded.size(), std::vector<char>(m_values.size(), 0));
    for (std::size_t t = 0; t < folded.size(); ++t) {
        for (std::size_t f = 0; f < m_families.size(); ++f)
            familyHas[t][f] = m_families[f].folded.find(folded[t]) != std::string::npos;
        for (std::size_t v = 1; v < m_values.size(); ++v)
            valueHas[t][v] = m_values[v].find(folded[t]) != std::string::npos;
    }

    const std::string whole = foldAscii(text);
    const std::string& first = folded.front();
    const std::string laterWord = " " + first;
    // The family part of a row's rank (5: none of the family tests hold).
    std::vector<int8_t> familyRank(m_families.size(), -1);
    auto rankOfFamily = [&](uint32_t f) {
        int8_t& r = familyRank[f];
        if (r < 0) {
            const std::string& name = m_families[f].folded;
            if (name == whole)
                r = 0;
            else if (name.compare(0, whole.size(), whole) == 0)
                r = 1;
            else if (name.compare(0, first.size(), first) == 0)
                r = 2;
            else if (name.find(laterWord) != std::string::npos)
                r = 3;
            else
                r = 5;
        }
        return r;
    };

    std::vector<int8_t> best(m_families.size(), 127);
    // A family shows the name of its first matching row (families that
    // differ only in case are one group).
    std::vector<uint32_t> shownRow(m_families.size(), 0);
    for (const Row& row : m_rows) {
        if (allowed && !(*allowed)[static_cast<std::size_t>(&row - m_rows.data())])
            continue;
        bool all = true;
        for (std::size_t t = 0; t < folded.size() && all; ++t) {
            all = familyHas[t][row.family] || valueHas[t][row.designer] || valueHas[t][row.foundry]
                  || row.postscript.find(folded[t]) != std::string::npos
                  || (t < taggedRows.size() && !taggedRows[t].empty() && taggedRows[t].count(row.rowid) > 0);
        }
        if (!all)
            continue;
        int8_t r = rankOfFamily(row.family);
        if (r == 5 && row.postscript.compare(0, first.size(), first) == 0)
            r = 4;
        if (best[row.family] == 127)
            shownRow[row.family] = static_cast<uint32_t>(&row - m_rows.data());
        best[row.family] = std::min(best[row.family], r);
    }

    std::vector<uint32_t> matched;
    for (uint32_t f = 0; f < m_families.size(); ++f) {
        if (best[f] != 127)
            matched.push_back(f);
    }
    const auto less = [&](uint32_t a, uint32_t b) {
        if (best[a] != best[b])
            return best[a] < best[b];
        return m_families[a].folded < m_families[b].folded;
    };
    const std::size_t start = std::min<std::size_t>(matched.size(), static_cast<std::size_t>(std::max(offset, 0)));
    const std::size_t end = limit > 0 ? std::min<std::size_t>(matched.size(), start + static_cast<std::size_t>(limit))
                                      : matched.size();
    if (end < matched.size())
        std::partial_sort(matched.begin(), matched.begin() + static_cast<std::ptrdiff_t>(end), matched.end(), less);
    else
        std::sort(matched.begin(), matched.end(), less);
    std::vector<std::string> out;
    out.reserve(end - start);
    for (std::size_t i = start; i < end; ++i)
        out.push_back(m_names[m_rows[shownRow[matched[i]]].name]);
    return out;
}

}  // namespace Kernova
