// FontMatcherEngine: filling the fingerprint index.
#include "matcher/engine/FontMatcherEngine.h"

#include "db/FontDatabase.h"
#include "matcher/engine/GlyphRenderer.h"
#include "platform/Logger.h"
#include "platform/ThreadPriority.h"
#include "platform/UsableProcessors.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

namespace Kernova {

namespace {

constexpr float kIndexWeight = 400.0f;  // variable fonts are indexed at their regular weight
constexpr std::size_t kBuildHandOver = 2000;  // about 35 fonts per transaction
// The limit is checked only after a whole font, so a batch may overshoot it: 299 pending entries
// plus a font with all 62 characters makes 361, still within the 400 the batch reserves.
constexpr std::size_t kBatchHandOver = 300;

// Unusable means that no face could be opened; NoGlyphs means that the face opened but none of the
// index characters gave a raster.
enum class FontRendering { Unusable, NoGlyphs, Glyphs };

// Renders the index characters of one font into `pending`.
FontRendering renderIndexGlyphs(GlyphRenderer& renderer, const std::string& path,
                                std::vector<FingerprintBatchEntry>& pending)
{
    FT_Face face = createFontFaceWithWeight(renderer, path, kIndexWeight);
    if (!face)
        return FontRendering::Unusable;
    bool gave = false;
    std::vector<uint64_t> raster;
    for (const char* c = FontMatcherEngine::kIndexCharacters; *c; ++c) {
        const int32_t codePoint = static_cast<unsigned char>(*c);
        const FT_UInt glyphIndex = FT_Get_Char_Index(face, FT_ULong(codePoint));
        // FreeType returns index 0 for a character the font does not map. Rendering it would store
        // the font's missing-glyph shape as if it were the letter.
        if (glyphIndex == 0)
            continue;
        if (!rasterizeGlyphRun(renderer, face, glyphIndex, raster))
            continue;
        pending.push_back({raster, codePoint, path});
        gave = true;
    }
    // The loop above only skips characters and never returns, so this one release serves a face
    // whether or not it gave glyphs.
    FT_Done_Face(face);
    return gave ? FontRendering::Glyphs : FontRendering::NoGlyphs;
}

// Lowers the calling thread for the scope and gives the old value back
// where the system lets it.
class BelowNormalScope {
public:
    // The initialiser reads the old value before the body lowers the thread; the other way round,
    // the destructor would restore the lowered value.
    BelowNormalScope()
        : m_previous(Platform::currentThreadNice())
    {
        Platform::setCurrentThreadPriority(Platform::ThreadPriority::BelowNormal);
    }
    ~BelowNormalScope() { Platform::setCurrentThreadNice(m_previous); }

private:
    int m_previous;
};

}  // namespace

// Selects the fonts first, then lets the workers draw indices from one shared counter, so a slow
// font holds up only its own worker. Each worker has its own renderer and pending list; they share
// only the counters, the flags, the database and the progress callback.
void FontMatcherEngine::buildFingerprintIndex(const std::vector<FontInfo>& fonts,
                                              const std::vector<std::string>& pathFilters, IndexProgress progress,
                                              IndexDone done)
{
    std::lock_guard indexLock(m_indexMutex);
    // Cleared only once the lock is held, so a build still waiting for its turn cannot wipe out a
    // cancel meant for the running one.
    m_indexCancel.store(false);
    BelowNormalScope lowered;

    std::vector<const FontInfo*> selected;
    for (const auto& font : fonts) {
        if (font.filePath.empty() || font.isBitmap)
            continue;
        // A font stays when its path contains at least one filter, compared case-sensitively. An
        // empty list selects everything, but a list holding only empty strings selects nothing.
        if (!pathFilters.empty()
            && std::none_of(pathFilters.begin(), pathFilters.end(), [&](const std::string& filter) {
                   return !filter.empty() && font.filePath.find(filter) != std::string::npos;
               }))
            continue;
        // Pointers into the caller's `fonts`; they stay valid because the workers are joined
        // before this call returns.
        selected.push_back(&font);
    }
    const uint64_t n = selected.size();
    if (n == 0) {
        if (done)
            done(0, 0);
        return;
    }

    // Never more threads than fonts: 16 processors and 3 fonts give 3 threads, while a single
    // processor with many fonts still gives 2. The early return above keeps the count from being
    // 0.
    const unsigned threads = unsigned(std::min<uint64_t>(std::clamp(Platform::usableProcessorCount(), 2u, 8u), n));

    std::atomic<uint64_t> next{0};
    std::atomic<uint64_t> processed{0};
    // Fonts with glyphs count once their batch is stored; a refused write
    // ends the build (the store is full or read-only) instead of rendering
    // every remaining font for nothing.
    std::atomic<uint64_t> withGlyphs{0};
    std::atomic<bool> writeFailed{false};
    std::mutex progressMutex;
    auto work = [&] {
        Platform::setCurrentThreadPriority(Platform::ThreadPriority::BelowNormal);
        GlyphRenderer renderer;
        // A worker without a renderer leaves before it takes an index, so no font is lost to it
        // and the others can still draw them all.
        if (!initGlyphRenderer(renderer))
            return;
        std::vector<FingerprintBatchEntry> pending;
        pending.reserve(kBuildHandOver + 100);
        uint64_t pendingWithGlyphs = 0;
        // The list is emptied whether or not the write succeeded, but its fonts join the total
        // only on success.
        auto handOver = [&] {
            if (m_database.putFingerprintBatch(pending))
                withGlyphs += pendingWithGlyphs;
            else
                writeFailed = true;
            pending.clear();
            pendingWithGlyphs = 0;
        };
        // Both flags are read before an index is taken, so a font once begun is rendered to its
        // end.
        while (!m_indexCancel.load() && !writeFailed.load()) {
            const uint64_t i = next++;
            if (i >= n)
                break;
            const FontInfo& font = *selected[i];
            const FontRendering rendering = renderIndexGlyphs(renderer, font.filePath, pending);
            if (rendering == FontRendering::Unusable) {
                ++processed;
                continue;
            }
            if (rendering == FontRendering::Glyphs)
                ++pendingWithGlyphs;
            if (pending.size() >= kBuildHandOver)
                handOver();
            // The increment gives each worker its own value, so a given step is reported by one
            // worker at most. With 200 fonts, the 25th reports 12 percent. The mutex keeps
            // callbacks from overlapping, but a later count can still get there first.
            const uint64_t p = ++processed;
            if (progress && (p % 25 == 0 || p == n)) {
                std::lock_guard lock(progressMutex);
                progress(int(p * 100 / n), p, n, font.familyName);
            }
        }
        // Also reached after a cancel, so glyphs already rendered are stored. After a refused
        // write the rest is dropped.
        if (!pending.empty() && !writeFailed.load())
            handOver();
    };
    std::vector<std::thread> pool;
    try {
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back(work);
    } catch (const std::system_error&) {
        // The system has no more threads to give: the ones started share
        // the fonts, or without any the calling thread indexes them.
        if (pool.empty())
            work();
    }
    // The workers use this function's locals by reference, so all must end before it returns; the
    // totals below are final only after this.
    for (auto& thread : pool)
        thread.join();
    if (writeFailed.load())
        logError("FontMatcherEngine: the index build stopped because the fingerprint store refused a write; "
                 + std::to_string(withGlyphs.load()) + " fonts were stored");
    if (done)
        done(withGlyphs.load(), n);
}

// Works through the list with one renderer and hands glyphs over in small transactions. Unlike the
// full build, it also marks the paths that gave no glyphs.
FontMatcherEngine::BatchResult FontMatcherEngine::indexFontBatch(const std::vector<std::string>& paths,
                                                                 const std::atomic<bool>* stop,
                                                                 BatchProgress progress)
{
    BatchResult result;
    if (paths.empty())
        return result;
    GlyphRenderer renderer;
    if (!initGlyphRenderer(renderer))
        return result;
    std::vector<FingerprintBatchEntry> pending;
    pending.reserve(kBatchHandOver + 100);
    m_indexCancel.store(false);

    // A hand-over the store refuses (a full disk, a closed store) ends the
    // batch: its paths stay unindexed and the caller hears of it.
    auto handOver = [&] {
        // An empty list counts as nothing to write, and once `stored` is false no later hand-over
        // sets it back.
        if (!pending.empty() && !m_database.putFingerprintBatch(pending))
            result.stored = false;
        pending.clear();
        return result.stored;
    };
    const uint64_t total = paths.size();
    for (uint64_t i = 0; i < total; ++i) {
        if ((stop && stop->load()) || m_indexCancel.load())
            break;
        const std::string& path = paths[i];
        if (path.empty())
            continue;
        const FontRendering rendering = renderIndexGlyphs(renderer, path, pending);
        if (rendering == FontRendering::Unusable) {
            // A font without entries would leave no trace through `pending`, so its path is marked
            // directly.
            if (!m_database.markFingerprintIndexed(path)) {
                result.stored = false;
                break;
            }
            continue;
        }
        if (rendering == FontRendering::Glyphs) {
            // Counted when rendered, not when stored: after a failed hand-over the number still
            // includes the lost fonts, so it has to be read together with `stored`.
            ++result.fontsWithGlyphs;
        } else if (!m_database.markFingerprintIndexed(path)) {
            result.stored = false;
            break;
        }
        if (pending.size() >= kBatchHandOver) {
            if (!handOver())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Reports the position in the list, not a count of rendered fonts; the number jumps where
        // empty or unusable paths were skipped.
        if (progress)
            progress(i + 1, total, path);
    }
    // Every way out of the loop comes through here, so a stop still stores what was rendered.
    // After a refused hand-over the list is already empty and this does nothing.
    handOver();
    return result;
}

}  // namespace Kernova
