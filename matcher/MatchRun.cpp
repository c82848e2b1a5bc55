/*
 * Carries a matching run from cut letters to a list of rows. buildMatchTargets makes the targets
 * that votesSerif and sampleStatistics read, and the statistics then fill the weight fields of
 * variable fonts in localResultRow. alikeGroups numbers results by how they drew the letters, and
 * mergeAlikeRows folds rows that carry the same number under "alikeGroup". Rows are untyped maps,
 * so a key must be spelled alike in the functions that write, merge and compare them. No state is
 * kept between calls.
 */
#include "matcher/MatchRun.h"

#include "matcher/engine/GlyphFingerprinter.h"

#include <QHash>
#include <QPair>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <cmath>

namespace Kernova::Matcher {

std::vector<TargetGlyphInput> buildMatchTargets(const std::vector<ExtractedGlyph>& glyphs)
{
    std::vector<TargetGlyphInput> targets;
    for (const ExtractedGlyph& glyph : glyphs) {
        const QString character = glyph.character.trimmed();
        if (character.isEmpty())
            continue;
        TargetGlyphInput target;
        target.character = character.toStdString();
        const QList<uint> ucs4 = character.toUcs4();
        // Only the first code point is kept, while `character` holds the full text: "fi" gives
        // 102, the code of "f". 63 is the question mark.
        target.codePoint = ucs4.isEmpty() ? 63 : int32_t(ucs4.front());
        target.bitmap.assign(glyph.bitmap.begin(), glyph.bitmap.end());
        // Computed last, since it reads the bitmap and the code point set just above.
        target.fingerprint = computeGlyphFingerprint(target.bitmap, target.codePoint);
        targets.push_back(std::move(target));
    }
    return targets;
}

namespace {

// Counts set bits from `first` to `last`, both included. The caller must make sure that the rows
// exist; votesSerif does so by asking for exactly 64.
int inkOfRows(const std::vector<uint64_t>& rows, int first, int last)
{
    int ink = 0;
    for (int y = first; y <= last; ++y)
        ink += std::popcount(rows[std::size_t(y)]);
    return ink;
}

bool hasStemAndFoot(int32_t codePoint)
{
    static const QString letters = QStringLiteral("BDEFHIKLNPRbdhkl");
    // The range test comes before the cast, which would cut a code point above 0xFFFF down to some
    // other character.
    return codePoint > 0 && codePoint < 0x80 && letters.contains(QChar(char16_t(codePoint)));
}

}  // namespace

bool votesSerif(const std::vector<TargetGlyphInput>& targets)
{
    int voters = 0;
    int serifVotes = 0;
    for (const TargetGlyphInput& target : targets) {
        if (target.bitmap.size() != 64 || !hasStemAndFoot(target.codePoint))
            continue;
        // Average ink per row over five rows, rounded down: 43 set bits give 8.
        const int middle = inkOfRows(target.bitmap, 32, 36) / 5;
        const int foot = inkOfRows(target.bitmap, 48, 52) / 5;
        // Too little ink at either height gives no vote at all, neither for nor against. It also
        // keeps the divisor below from being zero.
        if (middle < 3 || foot < 5)
            continue;
        ++voters;
        // With 8 cells at mid-height, a foot of 14 gives 1.75 and votes for serifs; a foot of 12
        // gives 1.5 and does not.
        if (double(foot) / double(middle) >= 1.55)
            ++serifVotes;
    }
    // One letter alone cannot decide, and a tie counts as serif: two voters with one vote reach
    // 0.5. The voter count is tested first, so no division by zero follows.
    return voters >= 2 && double(serifVotes) / double(voters) >= 0.5;
}

SampleStatistics sampleStatistics(const std::vector<TargetGlyphInput>& targets)
{
    SampleStatistics stats;
    if (targets.empty())
        return stats;
    int64_t totalInk = 0;
    for (const TargetGlyphInput& target : targets)
        for (uint64_t row : target.bitmap)
            totalInk += std::popcount(row);
    const double meanInk = double(totalInk) / double(targets.size());
    // Weight from the mean ink per letter: letters with 900 and 1300 set bits average 1100, which
    // gives 700. The limits themselves fall to the lighter side, so exactly 1050 gives 400.
    stats.estimatedWeight = meanInk > 1300 ? 800 : meanInk > 1050 ? 700 : meanInk > 600 ? 400 : 300;

    double ratioSum = 0;
    int ratios = 0;
    for (const TargetGlyphInput& target : targets) {
        // These letters are narrow in most designs and would pull the average down whatever the
        // font's width.
        if (target.character == "I" || target.character == "i" || target.character == "l" || target.character == "1")
            continue;
        int top = -1, bottom = -1;
        // Union of all inked rows; its outermost set bits are the letter's left and right edges.
        uint64_t columns = 0;
        for (std::size_t y = 0; y < target.bitmap.size() && y < 64; ++y) {
            if (target.bitmap[y] == 0)
                continue;
            if (top < 0)
                top = int(y);
            bottom = int(y);
            columns |= target.bitmap[y];
        }
        // A blank bitmap has no box. Past this point `columns` has at least one bit set, so both
        // zero counts below stay under 64.
        if (top < 0)
            continue;
        const int left = std::countl_zero(columns);
        const int right = 63 - std::countr_zero(columns);
        // Width over height, both edges included: columns 10 to 30 and rows 8 to 37 give 21 / 30 =
        // 0.7.
        ratioSum += double(right - left + 1) / double(bottom - top + 1);
        ++ratios;
    }
    // With no letter measured, such as a sample of only "l" and "1", the fallback lies above the
    // limit and the sample counts as wide.
    const double meanRatio = ratios > 0 ? ratioSum / ratios : 0.75;
    stats.wideSample = meanRatio >= 0.62;
    return stats;
}

QString categoryName(int classification)
{
    // The classification code is the index, so the order of these names must not change.
    static const char* const names[] = {"Serif",       "Sans-Serif", "Slab Serif", "Script", "Blackletter",
                                        "Monospace",   "Handwritten", "Decorative", "Dingbats & Ornaments"};
    if (classification < 0 || classification >= int(std::size(names)))
        return QStringLiteral("Other");
    return QString::fromLatin1(names[classification]);
}

QString weightName(int weight)
{
    switch (weight) {
    case 800:
        return QStringLiteral("Extra Bold");
    case 700:
        return QStringLiteral("Bold");
    case 300:
        return QStringLiteral("Light");
    // 400 comes here, as does any weight without a name of its own.
    default:
        return QStringLiteral("Regular");
    }
}

QString formatScore(double score)
{
    return QString::number(score, 'f', 1) + QLatin1Char('%');
}

int roundScore(double score)
{
    return int(std::lround(score));
}

QVariantMap localResultRow(const MatchCandidateResult& result, const SampleStatistics& stats,
                           const QString& previewWord, const PathQuery& isActive, const PathQuery& isFavorite)
{
    const FontInfo& font = result.font;
    const QString family = QString::fromStdString(font.familyName);
    const QString path = QString::fromStdString(font.filePath);
    QVariantMap row;
    row.insert(QStringLiteral("family"), family);
    row.insert(QStringLiteral("subfamily"), QString::fromStdString(font.styleName));
    // "score" is the rounded number and "exactScore" the unrounded one; the comparisons further
    // down read both.
    row.insert(QStringLiteral("score"), roundScore(result.score));
    row.insert(QStringLiteral("exactScore"), double(result.score));
    row.insert(QStringLiteral("isSystem"), font.isSystem);
    // A placeholder: mergeAlikeRows leaves rows with a negative group unmerged, so the group has
    // to be filled in before that call.
    row.insert(QStringLiteral("alikeGroup"), -1);
    row.insert(QStringLiteral("sameOutlines"), QString());
    row.insert(QStringLiteral("scoreFormatted"), formatScore(result.score));
    row.insert(QStringLiteral("filePath"), path);
    row.insert(QStringLiteral("downloadUrl"), QString());
    row.insert(QStringLiteral("format"), QString::fromStdString(font.format));
    row.insert(QStringLiteral("category"), categoryName(font.classification));
    row.insert(QStringLiteral("glyphCount"), int(font.glyphCount));
    row.insert(QStringLiteral("isVariable"), font.isVariable);
    row.insert(QStringLiteral("isColor"), font.isColor);
    // Calling an empty std::function throws, so a query that was not given counts as "no".
    row.insert(QStringLiteral("isActivated"), isActive ? isActive(path) : false);
    row.insert(QStringLiteral("isFavorite"), isFavorite ? isFavorite(path) : false);
    row.insert(QStringLiteral("isGoogle"), false);
    row.insert(QStringLiteral("sourceOrigin"), QStringLiteral("LOCAL"));
    row.insert(QStringLiteral("isDownloaded"), true);
    // A variable font can take the sample's weight, so the row asks for it. The style name
    // inserted above is replaced to agree: an estimate of 700 gives "wght=700" and "Bold".
    if (font.isVariable) {
        row.insert(QStringLiteral("weight"), stats.estimatedWeight);
        row.insert(QStringLiteral("varAxesQuery"), QStringLiteral("wght=%1").arg(stats.estimatedWeight));
        row.insert(QStringLiteral("subfamily"), weightName(stats.estimatedWeight));
    } else {
        row.insert(QStringLiteral("weight"), 400);
        row.insert(QStringLiteral("varAxesQuery"), QString());
    }
    QStringList matched;
    for (const std::string& c : result.matchedChars)
        matched << QString::fromStdString(c);
    row.insert(QStringLiteral("matchedChars"), matched.join(QStringLiteral(", ")));
    row.insert(QStringLiteral("previewText"), previewWord.isEmpty() ? family : previewWord);
    return row;
}

namespace {

// The score as the list shows it, in tenths.
qint64 shownTenths(const QVariantMap& row)
{
    // A row without the exact score falls back on the rounded one. A score of 87.46 becomes 875
    // tenths.
    const QVariant exact = row.value(QStringLiteral("exactScore"));
    const double score = exact.isValid() ? exact.toDouble() : row.value(QStringLiteral("score")).toDouble();
    return std::llround(score * 10.0);
}

bool isLocal(const QVariantMap& row)
{
    return !row.value(QStringLiteral("isGoogle")).toBool();
}

// 0 for an active font, 1 for one of the user's own, 2 for a system font,
// 3 for a font of the remote matcher.
int closeness(const QVariantMap& row)
{
    // Tested first, so an active font ranks 0 even when it is a system font or a remote one.
    if (row.value(QStringLiteral("isActivated")).toBool())
        return 0;
    if (!isLocal(row))
        return 3;
    return row.value(QStringLiteral("isSystem")).toBool() ? 2 : 1;
}

// Names A to Z, then the style, then the file.
int compareNames(const QVariantMap& a, const QVariantMap& b)
{
    // The first key that differs, letter case aside, decides; 0 means that all three are equal.
    for (const char* key : {"family", "subfamily", "filePath"}) {
        const int order = QString::compare(a.value(QLatin1String(key)).toString(), b.value(QLatin1String(key)).toString(),
                                           Qt::CaseInsensitive);
        if (order != 0)
            return order;
    }
    return 0;
}

// The row of a group of alike candidates the list keeps: the active one,
// else the user's own, else the best scored, else the first A to Z.
bool keptBefore(const QVariantMap& a, const QVariantMap& b)
{
    if (closeness(a) != closeness(b))
        return closeness(a) < closeness(b);
    // Full precision here, unlike the list order, which compares tenths.
    const double sa = a.value(QStringLiteral("exactScore")).toDouble();
    const double sb = b.value(QStringLiteral("exactScore")).toDouble();
    if (sa != sb)
        return sa > sb;
    return compareNames(a, b) < 0;
}

QString shownName(const QVariantMap& row)
{
    const QString family = row.value(QStringLiteral("family")).toString();
    const QString style = row.value(QStringLiteral("subfamily")).toString();
    return style.isEmpty() ? family : family + QLatin1Char(' ') + style;
}

}  // namespace

// Merges in two passes, copies of the same font first and alike fonts second, so that
// "sameOutlines" does not name several copies of one font. In both passes a better row takes over
// the slot of the one it replaces. Positions therefore stay put, and the indexes stored in the
// hashes remain valid.
std::vector<QVariantMap> mergeAlikeRows(std::vector<QVariantMap> rows)
{
    // One row per family and style: copies of one font in several places.
    std::vector<QVariantMap> single;
    QHash<QPair<QString, QString>, std::size_t> byName;
    for (QVariantMap& row : rows) {
        if (!isLocal(row)) {
            single.push_back(std::move(row));
            continue;
        }
        const QPair<QString, QString> name{row.value(QStringLiteral("family")).toString(),
                                           row.value(QStringLiteral("subfamily")).toString()};
        const auto found = byName.constFind(name);
        if (found == byName.constEnd()) {
            // The index is the size before the push, which is where the row lands.
            byName.insert(name, single.size());
            single.push_back(std::move(row));
        } else if (keptBefore(row, single[*found])) {
            single[*found] = std::move(row);
        }
    }
    // One row for fonts that drew the letters alike, naming the others.
    std::vector<QVariantMap> merged;
    QHash<int, std::size_t> byGroup;
    // Runs parallel to `merged`: each push to one needs a push to the other.
    std::vector<QStringList> others;
    for (QVariantMap& row : single) {
        const QVariant groupValue = row.value(QStringLiteral("alikeGroup"));
        // Remote rows get -1 whatever they carry, so they are never folded into a local font.
        const int group = isLocal(row) && groupValue.isValid() ? groupValue.toInt() : -1;
        if (group < 0) {
            merged.push_back(std::move(row));
            others.emplace_back();
            continue;
        }
        const auto found = byGroup.constFind(group);
        if (found == byGroup.constEnd()) {
            byGroup.insert(group, merged.size());
            merged.push_back(std::move(row));
            others.emplace_back();
        } else if (keptBefore(row, merged[*found])) {
            // The name of the displaced row has to be read before the next line overwrites it. If
            // an active font arrives after another of its group, it takes the slot and the earlier
            // one is listed among the others.
            others[*found] << shownName(merged[*found]);
            merged[*found] = std::move(row);
        } else {
            others[*found] << shownName(row);
        }
    }
    for (std::size_t i = 0; i < merged.size(); ++i)
        if (!others[i].isEmpty()) {
            // Sorted so that the text does not depend on the order in which the rows came.
            others[i].sort(Qt::CaseInsensitive);
            merged[i].insert(QStringLiteral("sameOutlines"), others[i].join(QStringLiteral(", ")));
        }
    return merged;
}

bool compareMatchResults(const QVariantMap& a, const QVariantMap& b)
{
    const double sa = a.value(QStringLiteral("score")).toDouble();
    const double sb = b.value(QStringLiteral("score")).toDouble();
    const bool da = a.value(QStringLiteral("isDownloaded")).toBool();
    const bool db = b.value(QStringLiteral("isDownloaded")).toBool();
    if (std::abs(sa - sb) <= 1.5 && da != db)
        return da;
    // Compared as whole tenths, so 87.46 and 87.52 tie at 875 and the rules below decide.
    const qint64 ta = shownTenths(a);
    const qint64 tb = shownTenths(b);
    if (ta != tb)
        return ta > tb;
    // Scores the list shows alike: the active font first, then the user's
    // own, then system fonts, then the remote matcher's; A to Z within.
    if (closeness(a) != closeness(b))
        return closeness(a) < closeness(b);
    return compareNames(a, b) < 0;
}

// Raster k of both results must belong to the same letter of the sample, as letters are paired by
// position alone. Each letter has to pass its own limit before the total is tested, so one clearly
// different letter is not hidden by many equal ones.
bool drawnAlike(const MatchCandidateResult& a, const MatchCandidateResult& b)
{
    if (a.rasters.size() != b.rasters.size())
        return false;
    long differing = 0;
    long inked = 0;
    bool compared = false;
    for (std::size_t k = 0; k < a.rasters.size(); ++k) {
        const std::vector<uint64_t>& x = a.rasters[k];
        const std::vector<uint64_t>& y = b.rasters[k];
        if (x.empty() != y.empty())
            return false;  // one font drew a letter the other lacks
        // Neither font drew this letter, which says nothing for or against.
        if (x.empty())
            continue;
        if (x.size() != y.size())
            return false;
        long glyphDiffering = 0;
        long glyphInked = 0;
        for (std::size_t row = 0; row < x.size(); ++row) {
            // XOR marks the cells that only one font inks, OR the cells that at least one inks.
            glyphDiffering += std::popcount(x[row] ^ y[row]);
            glyphInked += std::popcount(x[row] | y[row]);
        }
        // Multiplied out to stay in whole numbers: with 400 inked cells, 20 may differ and 21 may
        // not. Two blank rasters also count as unlike.
        if (glyphInked == 0 || glyphDiffering * 100 > glyphInked * kAlikeGlyphPercent)
            return false;
        differing += glyphDiffering;
        inked += glyphInked;
        compared = true;
    }
    // Over the whole sample, 1000 inked cells allow 20 to differ. `compared` refuses two results
    // that share no drawn letter, whose totals of zero would otherwise pass.
    return compared && differing * 100 <= inked * kAlikeSamplePercent;
}

// Each result is compared with the leaders of the groups found so far, not with their other
// members, because likeness need not carry over from one pair to the next. If results 0 and 2 are
// alike and 1 differs, the groups are 0, 1, 0.
std::vector<int> alikeGroups(const std::vector<MatchCandidateResult>& results)
{
    std::vector<int> group(results.size(), -1);
    std::vector<std::size_t> firsts;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const bool drawn = std::any_of(results[i].rasters.begin(), results[i].rasters.end(),
                                       [](const std::vector<uint64_t>& r) { return !r.empty(); });
        if (!drawn)
            continue;
        // Leaders are stored in ascending order, so a result that fits several groups joins the
        // earliest.
        for (std::size_t first : firsts)
            if (drawnAlike(results[first], results[i])) {
                group[i] = int(first);
                break;
            }
        // No leader matched, so this result leads a new group under its own position.
        if (group[i] < 0) {
            group[i] = int(i);
            firsts.push_back(i);
        }
    }
    return group;
}

bool isCloseMatch(double score)
{
    // A score of exactly 30 still counts as close.
    return score >= kCloseMatchScore;
}

}  // namespace Kernova::Matcher
