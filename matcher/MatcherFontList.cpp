#include "matcher/MatcherFontList.h"

#include "db/FontDatabase.h"

MatcherFontList::Fonts MatcherFontList::fonts(Kernova::FontDatabase& database)
{
    uint64_t generation = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_fonts)
            return m_fonts;
        generation = m_generation;
    }
    // Read without the lock: a drop meanwhile only keeps this read from
    // being kept.
    auto read = std::make_shared<std::vector<Kernova::FontInfo>>();
    if (!database.getMatchableFonts(*read))
        return nullptr;
    std::erase_if(*read, [](const Kernova::FontInfo& font) { return font.filePath.empty(); });
    Fonts kept = std::move(read);
    std::lock_guard lock(m_mutex);
    if (m_generation == generation)
        m_fonts = kept;
    return kept;
}

void MatcherFontList::invalidate()
{
    std::lock_guard lock(m_mutex);
    m_fonts.reset();
    ++m_generation;
}
