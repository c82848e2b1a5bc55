#pragma once

// The catalogue's fonts as the matcher compares them, read once and kept
// between runs until the catalogue changes: a run then starts comparing at
// once instead of reading every row again. Thread-safe: runs and the
// controller's read-ahead read it on their own threads while the GUI thread
// drops it. Only one read is in flight at a time: whoever asks meanwhile
// waits for that read instead of starting a second one.

#include "fontfile/FontInfo.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Kernova {
class FontDatabase;
}

class MatcherFontList {
public:
    using Fonts = std::shared_ptr<const std::vector<Kernova::FontInfo>>;
    // Reads the catalogue's matchable fonts; false when it could not.
    using Reader = std::function<bool(std::vector<Kernova::FontInfo>&)>;

    // The catalogue's matchable fonts through the database.
    static Reader databaseReader(Kernova::FontDatabase& database);

    // The kept list; or the result of the read in flight; or the catalogue
    // read now (and kept unless the list was dropped meanwhile). Null when
    // the catalogue could not be read.
    Fonts fonts(const Reader& read);
    // Reads until a list is kept, so that the next run finds it ready; stops
    // early when `stop` is set, a read fails or the list is already kept.
    void prepare(const Reader& read, const std::atomic<bool>& stop);
    // Whether a list is kept now.
    bool ready() const;
    // The catalogue changed: the next run reads it again, and a read in
    // flight is not kept.
    void invalidate();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_readDone;
    Fonts m_fonts;
    uint64_t m_generation = 0;
    bool m_reading = false;
};
