#pragma once

#include "fontfile/FontInfo.h"
#include "matcher/engine/MatchTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Kernova {

class FontDatabase;

// Finds the fonts of a library that look like glyphs cut out of an image,
// and fills the fingerprint index that makes that fast. Plain C++: the
// matcher controller and the fingerprint worker run it on their threads.
class FontMatcherEngine {
public:
    using MatchProgress = std::function<void(int percent, const std::string& text)>;
    using IndexProgress =
        std::function<void(int percent, uint64_t processed, uint64_t total, const std::string& familyName)>;
    using IndexDone = std::function<void(uint64_t indexedFonts, uint64_t total)>;
    using BatchProgress = std::function<void(uint64_t done, uint64_t total, const std::string& path)>;

    // An engine over `database`, which outlives it.
    explicit FontMatcherEngine(FontDatabase& database);
    FontMatcherEngine(const FontMatcherEngine&) = delete;
    FontMatcherEngine& operator=(const FontMatcherEngine&) = delete;

    // Both take effect at the next font of the running operation.
    void cancelMatching();
    void cancelIndexing();

    // The best candidates of `fonts` for the target glyphs, best first.
    // Blocking; one match at a time (a second caller waits).
    std::vector<MatchCandidateResult> matchFonts(const std::vector<TargetGlyphInput>& targets,
                                                 const MatchFilterOptions& options,
                                                 const std::vector<FontInfo>& fonts, MatchProgress progress);

    // Renders the index characters of every usable font on 2 to 8 threads
    // of its own, below normal priority, and stores their fingerprints.
    // `done` runs once on the calling thread.
    void buildFingerprintIndex(const std::vector<FontInfo>& fonts, const std::vector<std::string>& pathFilters,
                               IndexProgress progress, IndexDone done);

    // What one background batch achieved.
    struct BatchResult {
        uint64_t fontsWithGlyphs = 0;  // fonts of this call that gave at least one glyph
        bool stored = true;            // false when a hand-over to the database failed
    };

    // Indexes a short list of paths on the calling thread, pausing between
    // fonts. A failed database write is reported in the result, so the
    // caller can tell a full disk from progress.
    BatchResult indexFontBatch(const std::vector<std::string>& paths, const std::atomic<bool>* stop,
                               BatchProgress progress);

    // The 62 characters every indexed font is rendered for.
    static constexpr const char* kIndexCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

private:
    FontDatabase& m_database;
    std::atomic<bool> m_matchCancel{false};
    std::atomic<bool> m_indexCancel{false};
    std::mutex m_matchMutex;
    std::mutex m_indexMutex;
};

}  // namespace Kernova
