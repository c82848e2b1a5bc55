/*
 * Narrows 64-bit statistics to the int counts shown and tells which of them moved. seed gives
 * provisional local figures, and take replaces them with a refresh's.
 */
#include "catalog/model/CatalogCounts.h"

#include <cstdint>

namespace {

// The statistics are 64-bit; the counts shown keep their low 32 bits.
int low32(int64_t v)
{
    // Going through unsigned types drops the high bits: 4294967301 (2^32 + 5) gives 5.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

}  // namespace

void CatalogCounts::seed(const Kernova::CatalogStats& stats)
{
    if (stats.totalFonts == 0)
        return;
    m_total = low32(stats.totalFonts);
    m_uniqueLocal = low32(stats.uniqueLocal);
    m_system = low32(stats.systemFonts);
    m_adobe = low32(stats.adobeFonts);
    m_openType = low32(stats.openTypeFonts);
    m_variable = low32(stats.variableFonts);
    m_color = low32(stats.colorFonts);
}

std::vector<CatalogCounts::Count> CatalogCounts::take(const CategoryCounts& c)
{
    // These two have no Count value, so a change in them is not reported in the result.
    m_total = low32(c.stats.totalFonts);
    m_uniqueLocal = low32(c.stats.uniqueLocal);
    std::vector<Count> changed;
    const auto store = [&changed](int& member, int value, Count count) {
        if (member == value)
            return;
        member = value;
        changed.push_back(count);
    };
    store(m_system, low32(c.stats.systemFonts), Count::System);
    // After setGoogle(-1), a refresh that finds 0 still reports Google as changed.
    store(m_google, c.google, Count::Google);
    store(m_adobe, low32(c.stats.adobeFonts), Count::Adobe);
    // With 3 Google and 4 local colour fonts the sum 7 is compared, so opposite moves that cancel
    // out report nothing.
    store(m_color, c.googleColor + low32(c.stats.colorFonts), Count::Color);
    store(m_openType, low32(c.stats.openTypeFonts), Count::OpenType);
    store(m_variable, c.googleVariable + low32(c.stats.variableFonts), Count::Variable);
    store(m_recent, c.recent, Count::Recent);
    store(m_mostUsed, c.mostUsed, Count::MostUsed);
    return changed;
}

bool CatalogCounts::setRecentTimeFrame(int frame)
{
    if (m_recentTimeFrame == frame)
        return false;
    m_recentTimeFrame = frame;
    return true;
}
