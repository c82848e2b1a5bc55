#include "catalog/model/FontItem.h"

#include "platform/HugePages.h"

#include <QHashFunctions>

#include <mutex>
#include <shared_mutex>
#include <unordered_set>
#include <utility>

namespace {

// The most frequent row values, answered without the pool's lock. Each entry
// is made once, on first use, and lives until exit.
const QString* fixedEntry(const QString& value)
{
    static const QString table[] = {
        QStringLiteral("mixed"),       QStringLiteral("latin"),     QStringLiteral("Regular"),
        QStringLiteral("TTF"),         QStringLiteral("OTF"),       QStringLiteral("WOFF"),
        QStringLiteral("WOFF2"),       QStringLiteral("Sans Serif"), QStringLiteral("Serif"),
        QStringLiteral("Display"),     QStringLiteral("Handwriting"), QStringLiteral("Monospace"),
        QStringLiteral("OFL"),         QStringLiteral("Google Fonts"), QStringLiteral("latin_ext"),
        QStringLiteral("cyrillic"),    QStringLiteral("greek"),     QStringLiteral("arabic"),
        QStringLiteral("uppercase"),   QStringLiteral("lowercase"), QStringLiteral("none"),
        QStringLiteral("Bold"),        QStringLiteral("Italic"),    QStringLiteral("Bold Italic"),
    };
    for (const QString& entry : table) {
        if (entry == value)
            return &entry;
    }
    return nullptr;
}

}  // namespace

const QString& internString(const QString& value)
{
    static const QString empty;
    if (value.isEmpty())
        return empty;
    if (const QString* fixed = fixedEntry(value))
        return *fixed;
    // A node-based set: its elements keep their address across rehashes,
    // and nothing is ever erased from the pool.
    struct Hash {
        size_t operator()(const QString& s) const { return qHash(s); }
    };
    // Rows are built on several threads at once and nearly every value is
    // in the pool already: finding it takes the lock shared, so that they
    // do not queue behind each other; only a new value takes it alone.
    static std::shared_mutex mutex;
    static std::unordered_set<QString, Hash> pool;
    {
        const std::shared_lock lookup(mutex);
        const auto found = pool.find(value);
        if (found != pool.end())
            return *found;
    }
    const std::unique_lock insert(mutex);
    return *pool.insert(value).first;
}

FontStyleItem::FontStyleItem() : casing(internString(QStringLiteral("mixed"))) {}

FontItem::FontItem()
    : casing(internString(QStringLiteral("mixed"))), primaryScript(internString(QStringLiteral("latin")))
{
}

void reserveRows(QList<FontItem>& rows, qsizetype count)
{
    rows.reserve(count);
    if (rows.capacity() > 0)
        Kernova::Platform::adviseHugePages(rows.data(), static_cast<std::size_t>(rows.capacity()) * sizeof(FontItem));
}

void detachRows(QList<FontItem>& rows)
{
    if (rows.isDetached())
        return;
    QList<FontItem> own;
    reserveRows(own, rows.size());
    for (const FontItem& row : std::as_const(rows))
        own.append(row);
    rows = std::move(own);
}
