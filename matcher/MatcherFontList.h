#pragma once

// The catalogue's fonts as the matcher compares them, read once and kept
// between runs until the catalogue changes: a run then starts comparing at
// once instead of reading every row again. Thread-safe: runs read it on
// their own threads while the GUI thread drops it.

#include "fontfile/FontInfo.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Kernova {
class FontDatabase;
}

class MatcherFontList {
public:
    using Fonts = std::shared_ptr<const std::vector<Kernova::FontInfo>>;

    // The kept list, or the catalogue read now (and kept unless the list was
    // dropped meanwhile). Null when the catalogue could not be read.
    Fonts fonts(Kernova::FontDatabase& database);
    // The catalogue changed: the next run reads it again.
    void invalidate();

private:
    std::mutex m_mutex;
    Fonts m_fonts;
    uint64_t m_generation = 0;
};
