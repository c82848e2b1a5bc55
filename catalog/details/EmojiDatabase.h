#pragma once

// The emoji catalogue: a JSON emoji database read once into emoji entries
// grouped by emoji group, with skin-tone variants folded under their base.

#include "catalog/details/GlyphCatalog.h"

#include <QByteArray>
#include <QStringList>

#include <mutex>

namespace Kernova {

// The catalogue of one database document; stamp 0 and nothing else when the
// document is not a JSON object.
EmojiGlyphCatalog parseEmojiDatabase(const QByteArray& json);

// One loader over a list of candidate files: the first that exists is read
// on the first load and kept until reset() re-arms the loader.
class EmojiDatabase {
public:
    explicit EmojiDatabase(QStringList candidates);

    EmojiGlyphCatalog load();
    void reset();
    int loadCount() const;  // how many times a file was read

    // Beside the program, then the program's own resources.
    static QStringList defaultCandidates();

private:
    mutable std::mutex m_mutex;
    QStringList m_candidates;
    EmojiGlyphCatalog m_catalog;
    bool m_armed = true;
    int m_loads = 0;
};

// The process-wide catalogue over the default candidates.
EmojiDatabase& emojiDatabase();
inline EmojiGlyphCatalog loadEmojiDatabase() { return emojiDatabase().load(); }

}  // namespace Kernova
