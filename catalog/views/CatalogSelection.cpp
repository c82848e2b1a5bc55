#include "catalog/views/CatalogSelection.h"

#include "catalog/model/CatalogRowStore.h"
#include "catalog/model/RowKeys.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr QChar kKeySeparator(0x1f);

// A row of one style, as the ungrouped views build them: its id is made from
// its file and style name.
bool isSingleStyleRow(const FontItem& row)
{
    if (row.styles.size() != 1)
        return false;
    const FontStyleItem& s = row.styles.front();
    const auto styleId = static_cast<int32_t>(qHash(s.filePath + QLatin1Char('_') + s.styleName) & 0x7fffffffu);
    return row.familyId == styleId;
}

}  // namespace

QString CatalogSelection::keyOf(const FontItem& row)
{
    QString key = rowFamilyKey(row.family);
    if (isSingleStyleRow(row))
        key += kKeySeparator + pathIndexKey(row.filePath);
    return key;
}

QString CatalogSelection::familyOfKey(const QString& key)
{
    return key.section(kKeySeparator, 0, 0);
}

bool CatalogSelection::isStyleKey(const QString& key)
{
    return key.contains(kKeySeparator);
}

void CatalogSelection::clear()
{
    m_keys.clear();
    m_ids.clear();
}

void CatalogSelection::selectOnly(const QString& key, int row)
{
    clear();
    if (!key.isEmpty()) {
        m_keys.insert(key);
        m_anchor = row;
    }
}

void CatalogSelection::toggle(const QString& key, int row)
{
    if (!m_keys.remove(key))
        m_keys.insert(key);
    m_anchor = row;
}

void CatalogSelection::addRange(const ShownRows& rows, int lo, int hi, int anchor)
{
    for (int i = lo; i <= hi; ++i)
        m_keys.insert(keyOf(rows.at(i)));
    m_anchor = anchor;
}

void CatalogSelection::selectAllOf(const ShownRows& rows)
{
    m_keys.clear();
    m_keys.reserve(rows.size());
    for (const FontItem& item : rows)
        m_keys.insert(keyOf(item));
}

void CatalogSelection::drop(const QSet<QString>& keys, const QSet<QString>& goneFamilies)
{
    for (const QString& key : keys)
        m_keys.remove(key);
    m_keys.removeIf([&goneFamilies](const QString& key) { return goneFamilies.contains(familyOfKey(key)); });
}

bool CatalogSelection::recompute(const HeldRows& lists, bool wholeLibraryShown)
{
    if (m_keys.isEmpty()) {
        m_ids.clear();
        return false;
    }
    const qsizetype before = m_keys.size();
    // The whole library on show: a family it no longer has is gone.
    if (wholeLibraryShown) {
        QSet<QString> families;
        for (const QList<FontItem>* list : {&lists.allRows, &lists.googleRows})
            for (const FontItem& item : *list)
                families.insert(rowFamilyKey(item.family));
        m_keys.removeIf([&families](const QString& key) { return !families.contains(familyOfKey(key)); });
    }
    m_ids.clear();
    for (const FontItem& item : lists.allRows)
        if (m_keys.contains(rowFamilyKey(item.family)))
            m_ids.insert(item.familyId);
    for (const FontItem& item : lists.rows)
        if (m_keys.contains(keyOf(item)))
            m_ids.insert(item.familyId);
    return m_keys.size() != before;
}

bool CatalogSelection::describingRow(const ShownRows& rows, FontItem& out) const
{
    if (m_anchor >= 0 && m_anchor < rows.size() && m_ids.contains(rows.at(m_anchor).familyId)) {
        out = rows.at(m_anchor);
        return true;
    }
    for (const FontItem& row : rows) {
        if (m_ids.contains(row.familyId)) {
            out = row;
            return true;
        }
    }
    return false;
}

CatalogSelection::Flags CatalogSelection::flagsOver(const ShownRows& rows) const
{
    Flags flags;
    if (m_ids.isEmpty())
        return flags;
    // A 4096-bit filter of the selected ids turns away almost every row
    // without a hash lookup: the pass costs little more than reading the rows.
    std::array<uint64_t, 64> filter{};
    for (const int id : m_ids)
        filter[(static_cast<uint32_t>(id) >> 6) & 63] |= uint64_t(1) << (static_cast<uint32_t>(id) & 63);
    bool allFavorite = true;
    for (const FontItem& item : rows) {
        const auto id = static_cast<uint32_t>(item.familyId);
        if (!((filter[(id >> 6) & 63] >> (id & 63)) & 1) || !m_ids.contains(item.familyId))
            continue;
        ++flags.shown;
        flags.hasActive = flags.hasActive || item.isActivated;
        allFavorite = allFavorite && item.isFavorite;
    }
    flags.allFavorite = flags.shown > 0 && allFavorite;
    return flags;
}

QList<int> CatalogSelection::shownIds(const ShownRows& rows) const
{
    QList<int> ids;
    if (m_ids.isEmpty())
        return ids;
    QSet<int> seen;
    for (const FontItem& item : rows)
        if (m_ids.contains(item.familyId) && !seen.contains(item.familyId)) {
            seen.insert(item.familyId);
            ids << item.familyId;
        }
    return ids;
}

bool CatalogSelection::publishFlags(const ShownRows& rows)
{
    const Flags flags = isEmpty() ? Flags{} : flagsOver(rows);
    if (flags.hasActive == m_published.hasActive && flags.allFavorite == m_published.allFavorite &&
        flags.shown == m_published.shown)
        return false;
    m_published = flags;
    return true;
}

QVariantMap CatalogSelection::summary(const ShownRows& rows) const
{
    QVariantMap map;
    map.insert(QStringLiteral("selectedCount"), static_cast<qint64>(count()));
    if (isEmpty()) {
        map.insert(QStringLiteral("family"), QString());
        map.insert(QStringLiteral("subfamily"), QString());
        map.insert(QStringLiteral("format"), QString());
        map.insert(QStringLiteral("styleCount"), 0);
        map.insert(QStringLiteral("isActivated"), false);
        map.insert(QStringLiteral("isFavorite"), false);
        map.insert(QStringLiteral("foundry"), QString());
        map.insert(QStringLiteral("filePath"), QString());
        map.insert(QStringLiteral("isVariable"), false);
        map.insert(QStringLiteral("isColor"), false);
        map.insert(QStringLiteral("glyphCount"), 0);
        return map;
    }
    FontItem row;
    if (!describingRow(rows, row))
        return map;
    map.insert(QStringLiteral("family"), row.family);
    map.insert(QStringLiteral("subfamily"), row.subfamily);
    map.insert(QStringLiteral("format"), row.format);
    map.insert(QStringLiteral("styleCount"), row.styleCount);
    map.insert(QStringLiteral("isActivated"), row.isActivated);
    map.insert(QStringLiteral("isFavorite"), row.isFavorite);
    map.insert(QStringLiteral("foundry"), row.foundry.isEmpty() ? QStringLiteral("Unknown Foundry") : row.foundry);
    map.insert(QStringLiteral("filePath"), row.filePath);
    map.insert(QStringLiteral("isVariable"), row.isVariable);
    map.insert(QStringLiteral("isColor"), row.isColor);
    map.insert(QStringLiteral("glyphCount"), row.glyphCount);
    return map;
}

void CatalogSelection::addIndices(const ShownRows& rows, const QVariantList& indices)
{
    for (const QVariant& v : indices) {
        bool ok = false;
        const int i = v.toInt(&ok);
        if (ok && i >= 0 && i < rows.size())
            add(rows.at(i));
    }
}

bool CatalogSelection::takeAwaitedLoad(qint64 generation)
{
    if (m_awaitedLoad < 0 || m_awaitedLoad != generation)
        return false;
    m_awaitedLoad = -1;
    return true;
}
