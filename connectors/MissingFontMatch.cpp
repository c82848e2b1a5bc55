/*
 * Scores how well given fonts match a wanted font by name, and sorts them best first.
 * cleanMissingFontQuery() separates family from style and fills in missing names; rankCandidates()
 * then passes the query with each candidate to scoreCandidate(). Scoring first compares names
 * without case and whitespace, for 800 to 1000 points, and only then by ASCII letters and digits
 * alone, for at most 590, so a loose match never outranks a close one. Nothing is kept between
 * calls.
 */
#include "connectors/MissingFontMatch.h"

#include "fontfile/StyleClassWords.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace Kernova::Connectors {

namespace {

// The cast matters because isspace() is undefined for negative values. Bytes from 0x80 up, the
// parts of UTF-8 characters, never count as space.
bool isSpaceByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 0x80 && std::isspace(u);
}

// Non-ASCII bytes do not count as letters, so alnumFontName() drops them and hasSymbolChars()
// reports them as symbols.
bool isAlnumByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 0x80 && std::isalnum(u);
}

using Text::endsWithIgnoringAsciiCase;
using Text::lowerAscii;

void trimTrailingSeparators(std::string& text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '-' || text.back() == '_'))
        text.pop_back();
}

std::string fileStem(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A dot in first place is not taken for an extension, so ".font" stays whole, while
    // "Fonts/Arial-Bold.ttf" gives "Arial-Bold".
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

}  // namespace

// Punctuation stays: "Arial-Bold MT" becomes "arial-boldmt" here and "arialboldmt" in
// alnumFontName().
std::string compactFontName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name)
        if (!isSpaceByte(c))
            out.push_back(lowerAscii(c));
    return out;
}

std::string alnumFontName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name)
        if (isAlnumByte(c))
            out.push_back(lowerAscii(c));
    return out;
}

bool hasSymbolChars(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return !isAlnumByte(c) && !isSpaceByte(c); });
}

std::string stripNameSeparators(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name)
        if (c != ' ' && c != '-' && c != '_')
            out.push_back(c);
    return out;
}

// An empty style counts as regular, so a query without a style matches a regular font.
bool isRegularStyleName(std::string_view style)
{
    const std::string s = alnumFontName(style);
    return s.empty() || s == "regular" || s == "normal" || s == "book" || s == "plain" || s == "standard"
           || s == "roman";
}

bool isPrefixNameMatch(std::string_view a, std::string_view b)
{
    if (a.empty() || b.empty())
        return false;
    const std::string_view s = a.size() <= b.size() ? a : b;
    const std::string_view l = a.size() <= b.size() ? b : a;
    // The shorter name needs at least four bytes and 70 percent of the longer: "garamond" in
    // "garamondpro" is 8 / 11 = 0.73 and matches, "helvetica" in "helveticaneue" is 9 / 13 = 0.69
    // and does not.
    return s.size() > 3 && l.substr(0, s.size()) == s && static_cast<double>(s.size()) / l.size() >= 0.7;
}

MissingFontQuery cleanMissingFontQuery(std::string family, std::string style, std::string postscript)
{
    if (family.empty() && !postscript.empty())
        family = postscript;
    if (postscript.empty() && !family.empty())
        postscript = family;

    // A given style shorter than the family is the only ending tried: "Arial Bold" with "Bold"
    // leaves "Arial". The word list serves an empty style, or one at least as long as the family.
    if (!style.empty() && style.size() < family.size()) {
        if (endsWithIgnoringAsciiCase(family, style)) {
            family.resize(family.size() - style.size());
            trimTrailingSeparators(family);
        }
    } else {
        for (const std::string_view w : StyleWords::kTrailing) {
            // The size test leaves at least one character before the separator and keeps the index
            // below in range.
            if (w.size() + 1 >= family.size() || !endsWithIgnoringAsciiCase(family, w))
                continue;
            // The word must stand apart: with w as "Bold", "Arial-Bold" is cut to "Arial" but
            // "Kobold" stays whole.
            const char before = family[family.size() - w.size() - 1];
            if (before != ' ' && before != '-')
                continue;
            family.resize(family.size() - w.size() - 1);
            trimTrailingSeparators(family);
            // A specific style that came with the query wins over the word cut from the family.
            if (style.empty() || style == "Regular")
                style = std::string(w);
            break;
        }
    }

    // PostScript names hold no spaces, so one that does is rebuilt from the cleaned parts. Family
    // "Arial Bold" with style "Bold" and no PostScript name first copies "Arial Bold" into it,
    // then ends as "Arial-Bold".
    if (postscript.find(' ') != std::string::npos) {
        const std::string f = stripNameSeparators(family);
        const std::string s = stripNameSeparators(style);
        if (!f.empty()) {
            postscript = f;
            if (!s.empty() && s != "Regular" && s != "Normal" && s != "Roman")
                postscript += "-" + s;
        }
    }
    return {std::move(family), std::move(style), std::move(postscript)};
}

std::optional<int> scoreCandidate(const MissingFontQuery& query, const FontNameMatch& c)
{
    const std::string aPs = compactFontName(query.postscript);
    const std::string aFamily = compactFontName(query.family);
    const std::string aStyle = compactFontName(query.style);
    const std::string stem = fileStem(c.filePath);
    const std::string aStem = compactFontName(stem);
    const std::string aCandidateStyle = compactFontName(c.styleName);

    // The PostScript name is also tried against the full name, since the query may hold either
    // kind in that field.
    if (!aPs.empty() && (compactFontName(c.postscriptName) == aPs || compactFontName(c.fullName) == aPs))
        return 1000;
    const bool sameFamily = !aFamily.empty() && compactFontName(c.familyName) == aFamily;
    if (sameFamily && !aStyle.empty() && aCandidateStyle == aStyle)
        return 980;
    if (sameFamily && isRegularStyleName(query.style) && isRegularStyleName(c.styleName))
        return 950;
    // The family alone still gives 900, above any file name match, so another style of the right
    // family is preferred to a font known only by its file.
    if (sameFamily)
        return 900;
    if (!aPs.empty() && aStem == aPs)
        return 850;
    if (!aFamily.empty() && aStem == aFamily)
        return 800;

    const std::string bPs = alnumFontName(query.postscript);
    const std::string bFamily = alnumFontName(query.family);
    const std::string bCandidatePs = alnumFontName(c.postscriptName);
    const std::string bCandidateFull = alnumFontName(c.fullName);
    const std::string bCandidateFamily = alnumFontName(c.familyName);
    const std::string bStem = alnumFontName(stem);
    // Names without ASCII letters or digits reduce to empty texts, which must not count as equal
    // to each other.
    auto equalNonEmpty = [](const std::string& x, const std::string& y) { return !x.empty() && !y.empty() && x == y; };

    // The first rule that fits sets both values; alternative is 150 lower and applies when only
    // one side's names contain symbols.
    int primary = 0;
    int alternative = 0;
    if (equalNonEmpty(bPs, bCandidatePs) || equalNonEmpty(bPs, bCandidateFull)) {
        primary = 550;
        alternative = 400;
    } else if (equalNonEmpty(bFamily, bCandidateFamily)) {
        primary = 500;
        alternative = 350;
    } else if (equalNonEmpty(bPs, bStem)) {
        primary = 450;
        alternative = 300;
    } else if (equalNonEmpty(bFamily, bStem)) {
        primary = 400;
        alternative = 250;
    } else if (isPrefixNameMatch(bFamily, bCandidateFamily) || isPrefixNameMatch(bPs, bCandidatePs)) {
        primary = 250;
        alternative = 100;
    } else {
        return std::nullopt;
    }

    const bool querySymbols = hasSymbolChars(query.family) || hasSymbolChars(query.postscript);
    const bool candidateSymbols =
        hasSymbolChars(c.familyName) || hasSymbolChars(c.postscriptName) || hasSymbolChars(c.fullName);
    int score = querySymbols == candidateSymbols ? primary : alternative;
    const std::size_t queryLength = query.family.empty() ? query.postscript.size() : query.family.size();
    const std::size_t candidateLength = c.familyName.empty() ? c.postscriptName.size() : c.familyName.size();
    const long long difference = std::llabs(static_cast<long long>(queryLength) - static_cast<long long>(candidateLength));
    // Each byte of length difference costs 5 points, up to 50 at ten bytes. For "Garamond" against
    // "Garamond Pro", a prefix match at 250 falls by 5 * 4 to 230, and the styles "Regular" and
    // "Book" then add 20.
    score -= static_cast<int>(std::min<long long>(50, 5 * difference));
    if (!aStyle.empty() && aStyle == aCandidateStyle)
        score += 40;
    else if (isRegularStyleName(query.style) && isRegularStyleName(c.styleName))
        score += 20;
    if (score <= 0)
        return std::nullopt;
    return score;
}

std::vector<ScoredCandidate> rankCandidates(const MissingFontQuery& query, const std::vector<FontNameMatch>& candidates)
{
    std::vector<ScoredCandidate> kept;
    kept.reserve(candidates.size());
    for (const FontNameMatch& candidate : candidates)
        if (const std::optional<int> score = scoreCandidate(query, candidate))
            kept.push_back({*score, candidate});
    // The stable sort keeps candidates with equal scores in their input order, so the caller's
    // order breaks ties.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const ScoredCandidate& a, const ScoredCandidate& b) { return a.score > b.score; });
    return kept;
}

}  // namespace Kernova::Connectors
