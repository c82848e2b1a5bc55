/*
 * Holds the process-wide set of hidden font names with its mutex, and applies a given set of names
 * to database records and catalogue counts. Code that changes the set locks the mutex and uses
 * sharedLocked, while snapshot gives a copy that can be read without the lock. The filtering
 * functions take such a set as an argument and touch no shared state.
 */
#include "catalog/systemfonts/HiddenSystemFonts.h"

#include "platform/SystemFontDirectories.h"

#include <algorithm>

#include <QHash>

namespace HiddenSystemFonts {

std::mutex& mutex()
{
    static std::mutex m;
    return m;
}

std::optional<QSet<QString>>& sharedLocked()
{
    static std::optional<QSet<QString>> set;
    return set;
}

QSet<QString> snapshot()
{
    // The mutex is not recursive, so a caller already holding it must not call this.
    std::lock_guard lock(mutex());
    return sharedLocked().value_or(QSet<QString>());
}

QString normalize(const QString& name)
{
    return name.trimmed().toLower();
}

namespace {

QString text(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

bool hides(const QSet<QString>& hidden, const Kernova::DbFontRecord& r)
{
    if (hidden.isEmpty() || !(r.isSystem || Kernova::Platform::isOsManagedFontPath(r.filePath)))
        return false;
    return hidden.contains(text(r.familyName).trimmed().toLower()) || hidden.contains(text(r.filePath).toLower());
}

void subtractHidden(Kernova::CatalogStats& stats, const QSet<QString>& hidden,
                    const std::vector<Kernova::DbFontRecord>& familyRecords)
{
    if (hidden.isEmpty())
        return;
    // Counts stop at zero, even if the statistics and the records disagree.
    const auto drop = [](int64_t& count) { count = std::max<int64_t>(0, count - 1); };
    QSet<std::string> seen;
    // Family (as the database compares it) -> whether any of its fonts is left.
    QHash<QString, bool> familyLeft;
    for (const Kernova::DbFontRecord& r : familyRecords) {
        // Each file path is subtracted once, however many records carry it.
        if (seen.contains(r.filePath))
            continue;
        seen.insert(r.filePath);
        const QString family = text(r.familyName).toLower();
        const bool hiddenHere = hides(hidden, r);
        // A new entry starts as false and turns true for good at the first visible font. With one
        // of two fonts hidden it ends true, so the family still counts.
        bool& left = familyLeft[family];
        left = left || !hiddenHere;
        if (!hiddenHere)
            continue;
        drop(stats.totalFonts);
        // The counts' own tests, as the statistics query makes them.
        if (r.isSystem && Kernova::Platform::isOsManagedFontPath(r.filePath))
            drop(stats.systemFonts);
        if (text(r.filePath).contains(QLatin1String("adobe"), Qt::CaseInsensitive))
            drop(stats.adobeFonts);
        if (r.isColor || r.format == "SVG")
            drop(stats.colorFonts);
        if (text(r.format).toUpper() == QLatin1String("OTF"))
            drop(stats.openTypeFonts);
        if (r.isVariable)
            drop(stats.variableFonts);
    }
    // Families can be judged only after all records are read, since a later font may keep one
    // visible.
    for (auto it = familyLeft.cbegin(); it != familyLeft.cend(); ++it) {
        if (!it.value())
            drop(stats.uniqueLocal);
    }
}

}  // namespace HiddenSystemFonts
