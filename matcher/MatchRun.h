#pragma once

#include "matcher/ExtractedGlyph.h"
#include "matcher/engine/MatchTypes.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <vector>

// The plain steps of a matching run: the targets built from the user's
// letters, the serif vote, the sample statistics, the result rows of local
// candidates and their order. The controller strings them together on its
// threads; each step is tested alone.
namespace Kernova::Matcher {

// One target per letter whose character is not blank, in list order.
std::vector<TargetGlyphInput> buildMatchTargets(const std::vector<ExtractedGlyph>& glyphs);

// Whether the letters with a stem and a foot (B D E F H I K L N P R b d h k
// l) mostly carry serifs: ink at the foot against ink at mid-height.
bool votesSerif(const std::vector<TargetGlyphInput>& targets);

struct SampleStatistics {
    int estimatedWeight = 400;  // 300, 400, 700 or 800
    bool wideSample = false;    // letters on average at least 0.62 as wide as tall
};
SampleStatistics sampleStatistics(const std::vector<TargetGlyphInput>& targets);

// The category name of a classification code; "Other" for unknown codes.
QString categoryName(int classification);
// "Extra Bold", "Bold", "Regular" or "Light" for 800, 700, 400, 300.
QString weightName(int weight);
// The score with one decimal and "%": 87.46 -> "87.5%".
QString formatScore(double score);
// The whole number nearest to the score, halves away from zero.
int roundScore(double score);

// Asks the library about one file (any thread).
using PathQuery = std::function<bool(const QString& path)>;

// The result map of one local candidate.
QVariantMap localResultRow(const MatchCandidateResult& result, const SampleStatistics& stats,
                           const QString& previewWord, const PathQuery& isActive, const PathQuery& isFavorite);

// Whether two results drew the sample's letters alike: the same letters
// drawn, and their rasters differing in at most kAlikeGlyphPercent of the
// cells either inks for each letter and kAlikeSamplePercent over all. Fonts
// drawn from the same outlines (TeX Gyre Bonum from URW Bookman) differ by a
// few edge cells; other designs, metric clones included, by a fifth or more.
inline constexpr long kAlikeGlyphPercent = 5;
inline constexpr long kAlikeSamplePercent = 2;
bool drawnAlike(const MatchCandidateResult& a, const MatchCandidateResult& b);

// For each result, the position of the first result of its group of alike
// ones (itself when it leads one); -1 for a result without rasters.
std::vector<int> alikeGroups(const std::vector<MatchCandidateResult>& results);

// The local rows of one font: one row per family and style (the active
// copy, else the user's own, else the best scored), then one row for fonts
// of one "alikeGroup", its "sameOutlines" naming the others. Remote rows
// pass through. Order kept otherwise.
std::vector<QVariantMap> mergeAlikeRows(std::vector<QVariantMap> rows);

// True when `a` goes before `b`: a downloaded result first when the scores
// are at most 1.5 apart, else the higher score as shown (to a tenth) first;
// among equal scores the active font, then the user's own, then system
// fonts, then remote ones, A to Z within each.
bool compareMatchResults(const QVariantMap& a, const QVariantMap& b);

// A best result under this score is no close match: the view says so
// instead of calling it a match.
constexpr double kCloseMatchScore = 30.0;
bool isCloseMatch(double score);

}  // namespace Kernova::Matcher
