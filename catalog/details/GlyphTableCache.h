#pragma once

// The process-wide glyph table cache: one catalogue per resolved font file,
// valid while the file's modification time is unchanged, and the two
// built-in catalogues for rows without a file.

#include "catalog/details/GlyphCatalog.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <mutex>

namespace Kernova {

class GlyphTableCache {
public:
    static inline const QString kSyntheticEmoji = QStringLiteral("__synthetic_emoji__");
    static inline const QString kSyntheticText = QStringLiteral("__synthetic_text__");

    // `usablePath` is an existing font file, or empty for the built-in tables.
    QVariantList glyphs(const QString& usablePath, bool emojiVerdict, const QString& categoryFilter);
    // The cached category list of a current file entry, if there is one.
    std::optional<QVariantList> currentCategories(const QString& path);
    // The category list of a cached file entry (no stamp check), else of the
    // built-in key, else a built-in catalogue built for this call only.
    QVariantList categoriesAfterBuild(const QString& path, bool emojiVerdict);

    // Makes the records of every category of a scanned text font not made
    // yet, outside the lock, so that a later switch of category finds them.
    void prepareAllCategories(const QString& usablePath);

    // Empties the cache, resets the emoji catalogue and hands freed memory back.
    void clear();

    int scanCount() const { return m_scans; }

    static GlyphTableCache& instance();
    // The selection rule: empty, "all", "all glyphs" or "all emojis" mean "All Glyphs".
    static QString selectedCategory(const QString& categoryFilter);

private:
    std::mutex m_mutex;
    QHash<QString, GlyphCatalog> m_entries;
    std::atomic<int> m_scans{0};
};

// The file's modification time in milliseconds since the epoch, -1 when it has none.
int64_t fileStamp(const QString& path);

}  // namespace Kernova
