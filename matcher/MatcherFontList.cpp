#include "matcher/MatcherFontList.h"

#include "db/FontDatabase.h"

MatcherFontList::Reader MatcherFontList::databaseReader(Kernova::FontDatabase& database)
{
    return [&database](std::vector<Kernova::FontInfo>& out) { return database.getMatchableFonts(out); };
}

MatcherFontList::Fonts MatcherFontList::fonts(const Reader& read)
{
    uint64_t generation = 0;
    {
        std::unique_lock lock(m_mutex);
        // Another thread reads: its list is the one to use, unless the
        // catalogue changed while it read (then this one reads again).
        m_readDone.wait(lock, [this] { return !m_reading; });
        if (m_fonts)
            return m_fonts;
        m_reading = true;
        generation = m_generation;
    }
    // Read without the lock: a drop meanwhile only keeps this read from
    // being kept.
    auto list = std::make_shared<std::vector<Kernova::FontInfo>>();
    bool ok = false;
    try {
        ok = read(*list);
    } catch (...) {
        // Whoever waits for this read must not wait for ever.
        {
            std::lock_guard lock(m_mutex);
            m_reading = false;
        }
        m_readDone.notify_all();
        throw;
    }
    if (ok)
        std::erase_if(*list, [](const Kernova::FontInfo& font) { return font.filePath.empty(); });
    Fonts kept = ok ? Fonts(std::move(list)) : nullptr;
    {
        std::lock_guard lock(m_mutex);
        m_reading = false;
        if (kept && m_generation == generation)
            m_fonts = kept;
    }
    m_readDone.notify_all();
    return kept;
}

void MatcherFontList::prepare(const Reader& read, const std::atomic<bool>& stop)
{
    while (!stop.load() && !ready()) {
        if (!fonts(read))
            return;
    }
}

bool MatcherFontList::ready() const
{
    std::lock_guard lock(m_mutex);
    return m_fonts != nullptr;
}

void MatcherFontList::invalidate()
{
    std::lock_guard lock(m_mutex);
    m_fonts.reset();
    ++m_generation;
}
