/*
 * Keeps one glyph catalogue per font path, plus one built-in text and one built-in emoji
 * catalogue, behind a single mutex. glyphs() fills the cache and prepareAllCategories() completes
 * an entry's lists ahead of use; the two category functions read what is there. A file entry
 * counts as current while its stamp equals the file's modification time.
 */
#include "catalog/details/GlyphTableCache.h"

#include "catalog/details/EmojiDatabase.h"
#include "catalog/details/GlyphGroups.h"

#include <QDateTime>
#include <QFileInfo>

#include <malloc.h>

namespace Kernova {

// A missing file gives -1, which is also stored and compared as a stamp: its empty catalogue is
// reused until the file appears.
int64_t fileStamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    return info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
}

// " ALL " becomes "All Glyphs". Other names keep their letter case, because they are looked up as
// exact map keys.
QString GlyphTableCache::selectedCategory(const QString& categoryFilter)
{
    const QString trimmed = categoryFilter.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0
        || trimmed.compare(QLatin1String("all glyphs"), Qt::CaseInsensitive) == 0
        || trimmed.compare(QLatin1String("all emojis"), Qt::CaseInsensitive) == 0)
        return kAllGlyphs;
    return trimmed;
}

QVariantList GlyphTableCache::glyphs(const QString& usablePath, bool emojiVerdict, const QString& categoryFilter)
{
    const QString category = selectedCategory(categoryFilter);
    if (usablePath.isEmpty()) {
        const QString key = emojiVerdict ? kSyntheticEmoji : kSyntheticText;
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            // Lock order: this mutex, then the emoji catalogue's.
            it = m_entries.insert(key, emojiVerdict ? builtInEmojiCatalog(loadEmojiDatabase()) : builtInTextCatalog());
        // Stays under the lock, since this call may add a list to the shared entry.
        return it->glyphs(category);
    }
    // Taken before the scan: if the file changes meanwhile, the stored stamp is the older one and
    // the next call scans again.
    const int64_t stamp = fileStamp(usablePath);
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(usablePath);
        if (it != m_entries.end() && it->stamp == stamp)
            return it->glyphs(category);
    }
    // Scanned outside the lock: two threads may scan one file, the later store wins.
    GlyphCatalog catalog = scanFontGlyphCatalog(usablePath, emojiVerdict);
    ++m_scans;
    catalog.stamp = stamp;
    // Made before the catalogue is moved into the cache, which also stores the finished list with
    // it.
    QVariantList list = catalog.glyphs(category);
    std::lock_guard lock(m_mutex);
    m_entries.insert(usablePath, std::move(catalog));
    return list;
}

// Works on a copy so that making many records does not hold the mutex, then merges the result. It
// does nothing for an absent entry or one without scanned codes.
void GlyphTableCache::prepareAllCategories(const QString& usablePath)
{
    GlyphCatalog work;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.constFind(usablePath);
        if (it == m_entries.constEnd() || it->scanned.empty())
            return;
        work = *it;  // shares the lists made so far; the codes are copied
    }
    // "All Glyphs" is first in the names, so the later categories can reuse its records.
    for (const QString& name : std::as_const(work.categoryNames))
        work.glyphs(name);
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(usablePath);
    // The entry may have been cleared or replaced by a scan of a newer file; lists from the old
    // one must not be mixed in.
    if (it == m_entries.end() || it->stamp != work.stamp)
        return;
    for (auto list = work.glyphsByCategory.cbegin(); list != work.glyphsByCategory.cend(); ++list)
        if (!it->glyphsByCategory.contains(list.key()))
            it->glyphsByCategory.insert(list.key(), list.value());
}

// Never scans: an empty path, an absent entry or an outdated one gives nullopt.
std::optional<QVariantList> GlyphTableCache::currentCategories(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const int64_t stamp = fileStamp(path);
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.constFind(path);
    if (it != m_entries.constEnd() && it->stamp == stamp)
        return it->categories;
    return std::nullopt;
}

// Takes the path's entry without comparing stamps, then the built-in entry. If neither exists it
// builds a catalogue just for this answer and does not store it.
QVariantList GlyphTableCache::categoriesAfterBuild(const QString& path, bool emojiVerdict)
{
    std::lock_guard lock(m_mutex);
    if (!path.isEmpty())
        if (const auto it = m_entries.constFind(path); it != m_entries.constEnd())
            return it->categories;
    const QString key = emojiVerdict ? kSyntheticEmoji : kSyntheticText;
    if (const auto it = m_entries.constFind(key); it != m_entries.constEnd())
        return it->categories;
    return (emojiVerdict ? builtInEmojiCatalog(loadEmojiDatabase()) : builtInTextCatalog()).categories;
}

// Lists already handed out stay valid, as they share their data with the cache. The mutex is
// released before the emoji catalogue is reset.
void GlyphTableCache::clear()
{
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
    }
    emojiDatabase().reset();
    // Hand the freed catalogue pages back to the system.
    malloc_trim(0);
}

// Built on the first call; C++ makes that initialisation thread-safe.
GlyphTableCache& GlyphTableCache::instance()
{
    static GlyphTableCache cache;
    return cache;
}

}  // namespace Kernova
