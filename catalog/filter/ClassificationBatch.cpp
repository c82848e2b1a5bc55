/*
 * Merges a batch of classification results into the catalogue's rows. The rows are first indexed
 * by the path keys of their files, then each result is looked up there and written to the matching
 * style, the row or both. The rows hit are noted on the way and tidied into one list for the
 * caller at the end.
 */
#include "catalog/filter/ClassificationBatch.h"

#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/RowFilter.h"

#include <QHash>

#include <algorithm>

namespace {

// The conversion wraps modulo 256, so -1 is stored as 255.
uint8_t asByte(int value)
{
    return static_cast<uint8_t>(value);
}

template <typename Target>
void setProperties(Target& t, const Kernova::ClassificationItem& item)
{
    t.propWeight = asByte(item.propWeight);
    t.propWidth = asByte(item.propWidth);
    t.propXHeight = asByte(item.propXHeight);
    t.propContrast = asByte(item.propContrast);
    t.propCase = asByte(item.propCase);
    t.isMonospace = item.isMonospace;
}

}  // namespace

QList<int> applyClassificationItems(QList<FontItem>& rows, const QList<Kernova::ClassificationItem>& items)
{
    QList<int> changed;
    if (rows.isEmpty() || items.isEmpty())
        return changed;
    // Every file of this list, by key: a row's own file and its styles'.
    QHash<QString, int> byKey;
    // A path held by two rows leads to the later one, because insert replaces the earlier index.
    for (int i = 0; i < rows.size(); ++i) {
        const FontItem& row = rows.at(i);
        if (!row.filePath.isEmpty())
            byKey.insert(rowPathKey(row.filePath), i);
        for (const FontStyleItem& s : row.styles) {
            if (!s.filePath.isEmpty())
                byKey.insert(rowPathKey(s.filePath), i);
        }
    }
    for (const Kernova::ClassificationItem& item : items) {
        if (item.filePath.isEmpty())
            continue;
        const QString key = rowPathKey(item.filePath);
        const auto hit = byKey.constFind(key);
        if (hit == byKey.cend())
            continue;
        FontItem& row = rows[*hit];
        for (FontStyleItem& s : row.styles) {
            if (rowPathKey(s.filePath) == key) {
                setProperties(s, item);
                break;
            }
        }
        row.classification = asByte(item.classification);
        // A class outside 0 to 8 has no name here, so the category text stays as it was.
        if (item.classification >= 0 && item.classification <= 8)
            row.category = internString(classificationName(item.classification));
        if (rowPathKey(row.filePath) == key)
            setProperties(row, item);
        changed.append(*hit);
    }
    // std::unique drops only neighbouring repeats, so the sort has to come first: hits 4, 1, 4
    // become 1, 4, 4 and then 1, 4.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return changed;
}
