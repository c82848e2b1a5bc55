#include "matcher/engine/FontMatcherEngine.h"

#include "db/FontDatabase.h"
#include "matcher/engine/CandidateFilter.h"
#include "matcher/engine/GlyphFeatures.h"
#include "matcher/engine/GlyphFingerprinter.h"
#include "matcher/engine/GlyphPlane.h"
#include "matcher/engine/GlyphRenderer.h"
#include "matcher/engine/GlyphSimilarity.h"
#include "platform/Logger.h"
#include "platform/UsableProcessors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <system_error>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace Kernova {

namespace {

constexpr std::size_t kMaxQueries = 8;
constexpr std::size_t kIndexStageSize = 600;
constexpr std::size_t kRenderStageSize = 50;
constexpr std::size_t kRenderScanLimit = 100;

// A candidate of the stage list: the caller's record, which outlives the
// match, and its provisional score. Results copy the record.
struct ScoredCandidate {
    const FontInfo* record = nullptr;
    float score = 0.0f;
    const FontInfo& font() const { return *record; }
};

// One code point looked up in the fingerprint index.
struct CodePointQuery {
    std::size_t target = 0;
    int32_t codePoint = 0;
    GlyphFingerprint fingerprint;
    float weight = 1.0f;
    std::vector<GlyphFingerprint> stored;  // by candidate slot, see StoredPrints
};

// Where the candidates' stored fingerprints are: one slot per distinct path
// key; bit k of present[slot] says query k has a fingerprint in that slot.
struct StoredPrints {
    std::vector<uint32_t> slotOf;  // candidate -> slot
    std::vector<uint8_t> present;  // at most kMaxQueries bits
};

// Distinct path keys numbered in order of first insertion: an open-addressed
// table over the caller's strings, which must outlive it (no node is
// allocated per key).
class PathSlots {
public:
    static constexpr uint32_t kNone = ~0u;

    void reserve(std::size_t keys)
    {
        std::size_t capacity = 16;
        while (capacity < keys * 2)
            capacity *= 2;
        m_table.assign(capacity, kNone);
        m_keys.reserve(keys);
    }
    // The key's slot, a new one when it is not in the table yet.
    uint32_t insert(std::string_view key)
    {
        if (m_keys.size() * 2 >= m_table.size())
            grow();
        std::size_t at = position(key);
        while (m_table[at] != kNone) {
            if (m_keys[m_table[at]] == key)
                return m_table[at];
            at = (at + 1) & (m_table.size() - 1);
        }
        m_table[at] = uint32_t(m_keys.size());
        m_keys.push_back(key);
        return m_table[at];
    }
    uint32_t find(std::string_view key) const
    {
        if (m_table.empty())
            return kNone;
        for (std::size_t at = position(key); m_table[at] != kNone; at = (at + 1) & (m_table.size() - 1))
            if (m_keys[m_table[at]] == key)
                return m_table[at];
        return kNone;
    }
    std::size_t size() const { return m_keys.size(); }

private:
    std::size_t position(std::string_view key) const
    {
        return std::hash<std::string_view>{}(key) & (m_table.size() - 1);
    }
    void grow()
    {
        std::vector<std::string_view> keys = std::move(m_keys);
        reserve(std::max<std::size_t>(keys.size() * 2, 8));
        for (const auto key : keys)
            insert(key);
    }

    std::vector<uint32_t> m_table;  // slot, or kNone for an empty place
    std::vector<std::string_view> m_keys;  // by slot
};

// 2 to 8 workers.
unsigned workerCount()
{
    return std::clamp(Platform::usableProcessorCount(), 2u, 8u);
}

// Scoring from the index costs tens of nanoseconds a font, less than
// starting a thread (which on a busy machine may wait milliseconds for a
// core): below this many candidates its slices run on the calling thread.
constexpr std::size_t kIndexThreadsFrom = 250000;

// Runs fn(first, last) on ceil(M / T)-sized slices, one thread each (or
// one after another on the calling thread when `here`), and waits for all
// of them.
template <typename Fn>
void runSlices(std::size_t items, unsigned workers, bool here, Fn&& fn)
{
    if (items == 0)
        return;
    const std::size_t chunk = (items + workers - 1) / workers;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i * chunk < items; ++i) {
        const std::size_t first = i * chunk;
        const std::size_t last = std::min((i + 1) * chunk, items);
        if (here) {
            fn(first, last);
            continue;
        }
        try {
            threads.emplace_back([&fn, first, last] { fn(first, last); });
        } catch (const std::system_error&) {
            fn(first, last);  // no thread to be had: the slice runs here
        }
    }
    for (auto& t : threads)
        t.join();
}

float estimateWeight(const std::vector<GlyphFeatures>& features)
{
    double sum = 0.0;
    for (const auto& f : features)
        sum += f.closedInk;
    const double mean = sum / double(features.size());
    if (mean > 1300.0)
        return 800.0f;
    if (mean > 1050.0)
        return 700.0f;
    if (mean > 600.0)
        return 400.0f;
    return 300.0f;
}

KERNOVA_POPCOUNT_CLONES float indexScore(const std::vector<CodePointQuery>& queries, const StoredPrints& stored,
                                         std::size_t candidate, const FontInfo& font)
{
    const std::size_t slot = stored.slotOf[candidate];
    const uint8_t present = stored.present[slot];
    if (present == 0)
        return 0.0f;
    const bool variable = font.isVariable;
    int counted = 0;
    double sum = 0.0;
    double weights = 0.0;
    float best = 0.0f;
    for (std::size_t k = 0; k < queries.size(); ++k) {
        if (!(present & (1u << k)))
            continue;
        const CodePointQuery& query = queries[k];
        const GlyphFingerprint& q = query.fingerprint;
        const GlyphFingerprint& s = query.stored[slot];
        const int dA = std::abs(int(q.aspect) - int(s.aspect));
        const int dD = std::abs(int(q.density) - int(s.density));
        const int dH = std::abs(int(q.holes) - int(s.holes));
        const int ham = std::popcount(q.hashHi ^ s.hashHi) + std::popcount(q.hashLo ^ s.hashLo);
        if (dA > 36 || dD > (variable ? 68 : 42) || ham > (variable ? 72 : 46))
            continue;
        const float b = 0.45f * float(dA) + float(ham) + (variable ? 0.08f : 0.35f) * float(dD) + 4.0f * float(dH);
        const float score = variable ? std::max(100.0f - 1.08f * b, 14.0f) : std::max(100.0f - 1.35f * b, 0.0f);
        if (score >= 12.0f) {
            ++counted;
            sum += double(query.weight) * score;
            weights += query.weight;
            best = std::max(best, score);
        }
    }
    if (counted == 0 || weights <= 0.0)
        return 0.0f;
    if (counted == 1)
        return best;
    return std::max(float(1.06 * sum / weights), best);
}

// The mean slant of the targets in degrees, when any of them shows one.
bool estimateSlant(const std::vector<TargetGlyphInput>& targets, double& degrees)
{
    auto band = [](const std::vector<uint64_t>& rows, int from, int to, int& count, double& mean) {
        long sum = 0;
        count = 0;
        for (int y = from; y <= to; ++y)
            for (int bit = 0; bit < 64; ++bit)
                if (rows[std::size_t(y)] & (1ull << bit)) {
                    ++count;
                    sum += 63 - bit;
                }
        mean = count > 0 ? double(sum) / count : 0.0;
    };
    double total = 0.0;
    int angles = 0;
    for (const auto& target : targets) {
        if (target.bitmap.size() != 64)
            continue;
        int t = 0, b = 0;
        double topMean = 0.0, bottomMean = 0.0;
        band(target.bitmap, 16, 22, t, topMean);
        band(target.bitmap, 42, 48, b, bottomMean);
        if (t > 5 && b > 5 && 0.4 * std::max(t, b) >= std::abs(t - b)) {
            total += std::atan2(topMean - bottomMean, 26.0) * 57.2957763671875;
            ++angles;
        }
    }
    if (angles == 0)
        return false;
    degrees = total / angles;
    return true;
}

void sortByScore(std::vector<MatchCandidateResult>& results)
{
    std::sort(results.begin(), results.end(),
              [](const MatchCandidateResult& a, const MatchCandidateResult& b) { return a.score > b.score; });
}

void applySlant(const std::vector<TargetGlyphInput>& targets, std::vector<MatchCandidateResult>& results)
{
    double angle = 0.0;
    if (!estimateSlant(targets, angle))
        return;
    auto scale = [](MatchCandidateResult& r, float factor) {
        r.score = std::min(r.score * factor, 100.0f);
        for (float& s : r.glyphScores)
            s = std::min(s * factor, 100.0f);
    };
    for (auto& result : results) {
        const bool italic = looksItalic(result.font);
        if (angle >= 6.0)
            scale(result, italic ? 1.15f : 0.7f);
        else if (angle < 4.0 && italic)
            scale(result, 0.3f);
    }
    sortByScore(results);
}

// The glyph index's rows for the candidates: the slot of each candidate's
// path, and one query per code point the index holds (up to kMaxQueries,
// the glyphs with the most telling ink first) with the stored prints of the
// candidates that have it.
std::vector<CodePointQuery> queryGlyphIndex(FontDatabase& database, const std::vector<const FontInfo*>& candidates,
                                            const std::vector<TargetGlyphInput>& targets,
                                            const std::vector<GlyphFeatures>& features, StoredPrints& stored)
{
    // The glyphs with the most telling ink are looked up first.
    std::vector<std::pair<float, std::size_t>> order;
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i].bitmap.size() == 64 && targets[i].codePoint != 0)
            order.emplace_back(float(features[i].rawInk) * features[i].weight, i);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    // The candidates' slots: the index rows of each queried code point are
    // set into them as they are read, without keeping rows of other fonts.
    PathSlots slots;
    std::vector<std::string> keys;
    keys.reserve(candidates.size());
    stored.slotOf.resize(candidates.size());
    for (const FontInfo* candidate : candidates)
        keys.push_back(normalizeFontPath(candidate->filePath));
    slots.reserve(keys.size());
    for (std::size_t i = 0; i < candidates.size(); ++i)
        stored.slotOf[i] = slots.insert(keys[i]);
    stored.present.assign(slots.size(), 0);
    // The index's font ids of the candidates' paths, in increasing id
    // order, so each code point's rows (in the same order) are matched to
    // slots in one walk.
    std::vector<std::pair<int64_t, uint32_t>> idSlots;
    const bool indexRead = database.visitFingerprintPaths([&](int64_t fontId, const std::string& path) {
        const uint32_t slot = slots.find(path);
        if (slot != PathSlots::kNone)
            idSlots.emplace_back(fontId, slot);
    });
    if (!indexRead)
        logWarn("FontMatcherEngine: the glyph index could not be read; candidates are matched without it.");
    if (!std::is_sorted(idSlots.begin(), idSlots.end()))
        std::sort(idSlots.begin(), idSlots.end());

    std::vector<CodePointQuery> queries;
    std::unordered_set<int32_t> taken;
    for (const auto& [key, i] : order) {
        if (queries.size() >= kMaxQueries)
            break;
        const TargetGlyphInput& target = targets[i];
        if (!taken.insert(target.codePoint).second)
            continue;
        CodePointQuery query;
        query.target = i;
        query.codePoint = target.codePoint;
        query.fingerprint = target.fingerprint;
        if (query.fingerprint.hashHi == 0 && query.fingerprint.hashLo == 0 && !target.bitmap.empty())
            query.fingerprint = computeGlyphFingerprint(target.bitmap, target.codePoint);
        query.weight = features[i].weight;
        // A code point the index holds for no font at all is not queried.
        const uint8_t bit = uint8_t(1u << queries.size());
        bool found = false;
        std::size_t cursor = 0;
        // A code point whose rows cannot be read is left out like one the
        // index does not hold (the library logs why).
        const auto take = [&](int64_t fontId, const GlyphFingerprint& print) {
            found = true;
            if (cursor > 0 && idSlots[cursor - 1].first >= fontId)
                cursor = 0;  // out of order: walk again from the start
            while (cursor < idSlots.size() && idSlots[cursor].first < fontId)
                ++cursor;
            if (cursor == idSlots.size() || idSlots[cursor].first != fontId)
                return;
            const uint32_t slot = idSlots[cursor].second;
            if (query.stored.empty())
                query.stored.resize(slots.size());
            query.stored[slot] = print;
            stored.present[slot] |= bit;
        };
        const bool read = database.visitFingerprintsOf(target.codePoint, take);
        if (found && read)
            queries.push_back(std::move(query));
    }
    return queries;
}

// The fast stage: stored fingerprints of every candidate, or without them a
// rendering of the primary glyph in the first candidates; the best scored,
// best first.
std::vector<ScoredCandidate> preScoreCandidates(const std::vector<const FontInfo*>& candidates,
                                                const std::vector<CodePointQuery>& queries, const StoredPrints& stored,
                                                const TargetGlyphInput& primaryTarget,
                                                const GlyphFeatures& primaryFeatures, float weight,
                                                const FontMatcherEngine::MatchProgress& progress,
                                                const std::atomic<bool>& cancel)
{
    const unsigned workers = workerCount();
    std::vector<ScoredCandidate> stage;
    std::mutex stageMutex;
    std::atomic<std::size_t> processed{0};
    const bool byIndex = !queries.empty();
    const std::size_t scanned = byIndex ? candidates.size() : std::min(candidates.size(), kRenderScanLimit);
    runSlices(scanned, workers, byIndex && scanned < kIndexThreadsFrom, [&](std::size_t first, std::size_t last) {
        std::vector<ScoredCandidate> survivors;
        survivors.reserve(120);
        GlyphRenderer sliceRenderer;
        if (!byIndex && !initGlyphRenderer(sliceRenderer))
            return;
        std::vector<uint64_t> rendered;
        for (std::size_t i = first; i < last; ++i) {
            if (cancel.load())
                break;
            const FontInfo& font = *candidates[i];
            const std::size_t done = ++processed;
            if (byIndex) {
                if (progress && (done % 500 == 0 || done == scanned))
                    progress(5 + int(done * 45 / scanned), font.familyName);
                const float score = indexScore(queries, stored, i, font);
                if (score >= 12.0f)
                    survivors.push_back({&font, score});
            } else {
                if (progress && (done % 10 == 0 || done == scanned))
                    progress(5 + int(done * 50 / scanned), font.familyName);
                if (!renderCandidateGlyph(sliceRenderer, font, primaryTarget.codePoint, rendered, weight))
                    continue;
                const float score = scoreRenderedGlyph(primaryFeatures, rendered, false);
                if (score >= 22.0f)
                    survivors.push_back({&font, score});
            }
        }
        std::lock_guard lock(stageMutex);
        stage.insert(stage.end(), survivors.begin(), survivors.end());
    });
    std::sort(stage.begin(), stage.end(),
              [](const ScoredCandidate& a, const ScoredCandidate& b) { return a.score > b.score; });
    stage.resize(std::min(stage.size(), byIndex ? kIndexStageSize : kRenderStageSize));
    return stage;
}

// One glyph to compare: each candidate scored on the primary glyph drawn.
std::vector<MatchCandidateResult> refineOnPrimaryGlyph(GlyphRenderer& renderer,
                                                       const std::vector<ScoredCandidate>& stage,
                                                       const TargetGlyphInput& primaryTarget,
                                                       const GlyphFeatures& primaryFeatures, float weight)
{
    std::vector<MatchCandidateResult> results;
    std::vector<uint64_t> rendered;
    for (const auto& candidate : stage) {
        float s = candidate.score;
        std::vector<std::vector<uint64_t>> rasters(1);
        if (renderCandidateGlyph(renderer, candidate.font(), primaryTarget.codePoint, rendered, weight)) {
            s = scoreRenderedGlyph(primaryFeatures, rendered, candidate.font().isVariable);
            rasters[0] = rendered;
        }
        results.push_back({candidate.font(), s, {s}, {primaryTarget.character}, std::move(rasters)});
    }
    return results;
}

// A letter that clearly differs counts against the font even when the
// others agree.
void penaliseWeakestLetter(const std::vector<GlyphFeatures>& features, MatchCandidateResult& result)
{
    float weakest = 100.0f;
    int weakCount = 0;
    for (std::size_t k = 0; k < features.size(); ++k) {
        if (features[k].weight < 0.8f || result.glyphScores[k] <= 0.0f)
            continue;
        weakest = std::min(weakest, result.glyphScores[k]);
        if (result.glyphScores[k] < 60.0f)
            ++weakCount;
    }
    if (weakest < 65.0f) {
        float factor = 0.68f + 0.32f * weakest / 65.0f;
        if (weakCount >= 2)
            factor *= 0.9f;
        result.score *= factor;
    }
}

using StoredBitmaps = std::unordered_map<std::string, std::map<int32_t, GlyphBitmapRows>>;

// One candidate scored on every glyph: the primary drawn, each other one
// from its stored bitmap or drawn, the weighted mean of those compared.
// Nothing when the primary cannot be drawn or too few glyphs compare.
std::optional<MatchCandidateResult> scoreEveryGlyph(GlyphRenderer& renderer, const ScoredCandidate& candidate,
                                                    const std::vector<TargetGlyphInput>& targets,
                                                    const std::vector<GlyphFeatures>& features, std::size_t primary,
                                                    float weight, const std::vector<std::string>& characters,
                                                    const StoredBitmaps& storedBitmaps, std::vector<uint64_t>& rendered)
{
    const FontInfo& font = candidate.font();
    MatchCandidateResult result{font, 0.0f, std::vector<float>(targets.size(), 0.0f), characters, {}};
    float s = candidate.score;
    result.rasters.resize(targets.size());
    if (renderer.ready()) {
        if (!renderCandidateGlyph(renderer, font, targets[primary].codePoint, rendered, weight))
            return std::nullopt;
        s = scoreRenderedGlyph(features[primary], rendered, font.isVariable);
        result.rasters[primary] = rendered;
    }
    result.glyphScores[primary] = s;
    double weights = features[primary].weight;
    double sum = double(features[primary].weight) * s;
    std::size_t compared = 1;
    const auto stored = storedBitmaps.find(normalizeFontPath(font.filePath));
    for (std::size_t k = 0; k < targets.size(); ++k) {
        if (k == primary)
            continue;
        float sk = 0.0f;
        bool done = false;
        if (!font.isVariable && stored != storedBitmaps.end()) {
            const auto bitmap = stored->second.find(targets[k].codePoint);
            if (bitmap != stored->second.end()) {
                const std::vector<uint64_t> rows(bitmap->second.begin(), bitmap->second.end());
                sk = scoreRenderedGlyph(features[k], rows, false);
                result.rasters[k] = rows;
                done = true;
            }
        }
        if (!done && renderer.ready() && targets[k].codePoint != 0
            && renderCandidateGlyph(renderer, font, targets[k].codePoint, rendered, weight)) {
            sk = scoreRenderedGlyph(features[k], rendered, font.isVariable);
            result.rasters[k] = rendered;
            done = true;
        }
        if (!done)
            continue;
        result.glyphScores[k] = sk;
        weights += features[k].weight;
        sum += double(features[k].weight) * sk;
        ++compared;
    }
    if (targets.size() > 2 && compared < targets.size() / 2 + 1)
        return std::nullopt;
    result.score = weights > 0.0 ? float(sum / weights) : s;
    penaliseWeakestLetter(features, result);
    return result;
}

// Several glyphs to compare: each candidate of the fast stage scored on all.
std::vector<MatchCandidateResult> refineOnEveryGlyph(FontDatabase& database, GlyphRenderer& renderer,
                                                     const std::vector<ScoredCandidate>& stage,
                                                     const std::vector<TargetGlyphInput>& targets,
                                                     const std::vector<GlyphFeatures>& features, std::size_t primary,
                                                     float weight)
{
    // Older index entries hold whole bitmaps of the other glyphs.
    std::vector<std::string> paths;
    for (const auto& candidate : stage)
        paths.push_back(candidate.font().filePath);
    std::vector<int32_t> codePoints;
    for (std::size_t k = 0; k < targets.size(); ++k)
        if (k != primary && targets[k].codePoint != 0)
            codePoints.push_back(targets[k].codePoint);
    StoredBitmaps storedBitmaps;
    if (!codePoints.empty() && !database.getFingerprintsForPaths(paths, codePoints, storedBitmaps))
        logWarn("FontMatcherEngine: the stored glyphs of the candidates could not be read; they are scored "
                "on the first glyph alone.");

    std::vector<std::string> characters;
    for (const auto& target : targets)
        characters.push_back(target.character);
    std::vector<MatchCandidateResult> results;
    std::vector<uint64_t> rendered;
    for (const auto& candidate : stage)
        if (auto result = scoreEveryGlyph(renderer, candidate, targets, features, primary, weight, characters,
                                          storedBitmaps, rendered))
            results.push_back(std::move(*result));
    return results;
}

}  // namespace

FontMatcherEngine::FontMatcherEngine(FontDatabase& database)
    : m_database(database)
{
}

void FontMatcherEngine::cancelMatching()
{
    m_matchCancel.exchange(true);
}

void FontMatcherEngine::cancelIndexing()
{
    m_indexCancel.exchange(true);
}

std::vector<MatchCandidateResult> FontMatcherEngine::matchFonts(const std::vector<TargetGlyphInput>& targets,
                                                                const MatchFilterOptions& options,
                                                                const std::vector<FontInfo>& fonts,
                                                                MatchProgress progress)
{
    std::lock_guard matchLock(m_matchMutex);
    m_matchCancel.store(false);
    std::vector<MatchCandidateResult> results;
    if (targets.empty() || fonts.empty())
        return results;

    // The refinement's renderer; its FreeType start-up stands for the whole
    // drawing machinery (the pre-score slices start their own).
    GlyphRenderer renderer;
    if (!initGlyphRenderer(renderer)) {
        Logger::getInstance().log("ERROR", "FontMatcherEngine: Failed to initialise FreeType");
        return results;
    }

    std::vector<const FontInfo*> candidates;
    for (const auto& font : fonts)
        if (passesCandidateFilter(font, options))
            candidates.push_back(&font);
    if (candidates.empty())
        return results;

    std::vector<GlyphFeatures> features(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i)
        extractGlyphFeatures(features[i], targets[i].bitmap, targets[i].codePoint);
    const float weight = estimateWeight(features);

    StoredPrints stored;
    const std::vector<CodePointQuery> queries = queryGlyphIndex(m_database, candidates, targets, features, stored);
    const std::size_t primary = queries.empty() ? 0 : queries.front().target;

    if (progress)
        progress(5, candidates.front()->familyName);
    std::vector<ScoredCandidate> stage = preScoreCandidates(candidates, queries, stored, targets[primary],
                                                            features[primary], weight, progress, m_matchCancel);
    if (m_matchCancel.load())
        return {};
    if (progress)
        progress(65, "Refining multi-glyph accuracy...");

    if (targets.size() < 2 || stage.empty())
        results = refineOnPrimaryGlyph(renderer, stage, targets[primary], features[primary], weight);
    else
        results = refineOnEveryGlyph(m_database, renderer, stage, targets, features, primary, weight);
    sortByScore(results);

    applySlant(targets, results);
    if (progress)
        progress(100, "Matching complete");
    if (options.maxResults >= 0 && std::size_t(options.maxResults) < results.size())
        results.resize(std::size_t(options.maxResults));
    return results;
}

}  // namespace Kernova
