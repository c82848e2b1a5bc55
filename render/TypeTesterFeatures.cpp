/*
 * Turns an OpenType feature tag into a display name or a one-sentence description. Both public
 * functions take the same path: they look the tag up in a constant table, then test for a numbered
 * stylistic set, and finally fall back to a text made from the tag itself, so an unknown tag still
 * yields something to show. They share no mutable state, need no call order and return strings
 * that own their text.
 */
#include "render/TypeTesterFeatures.h"

#include <array>
#include <string_view>

namespace Kernova {

namespace {

// One table row. The views point at string literals, which live as long as the program, so a row
// owns nothing and can be built at compile time.
struct FeatureWords {
    // The lookup key, matched exactly and with case: "liga" finds its row, "LIGA" does not.
    std::string_view tag;
    std::string_view name;
    std::string_view description;
};

// The array size is written out and must follow the rows. One row too many fails to compile, while
// a size larger than the rows leaves empty entries at the end, and their empty tag would match an
// empty query. Row order does not affect the result as long as the tags are unique; with a
// duplicate, the first row wins. The sets ss01 to ss20 are left out because their texts differ
// only by number and are built on demand.
constexpr std::array<FeatureWords, 39> kFeatures = {{
    {"liga", "Standard Ligatures",
     "Substitutes adjacent letters (fi, fl, ffi) with harmonious joined glyphs to prevent colliding ascenders."},
    {"dlig", "Discretionary Ligatures",
     "Decorative joined letters (ct, st, sp) meant for display settings."},
    {"hlig", "Historical Ligatures",
     "Ligatures of older typesetting, such as the long s joined to its neighbour."},
    {"clig", "Contextual Ligatures",
     "Ligatures that appear only where the surrounding letters call for them."},
    {"calt", "Contextual Alternates",
     "Swaps letters for alternate shapes that connect or space better with their neighbours."},
    {"case", "Case-Sensitive Forms",
     "Raises brackets, dashes and colons to sit well with capital letters."},
    {"ccmp", "Glyph Composition",
     "Composes or decomposes characters and marks into the glyphs the font draws."},
    {"locl", "Localized Forms",
     "Uses the letter shapes a language or region expects."},
    {"swsh", "Swashes",
     "Replaces letters with flourished swash forms."},
    {"cswh", "Contextual Swash",
     "Adds swashes only where the neighbouring letters leave room for them."},
    {"salt", "Stylistic Alternates",
     "Offers alternate designs of individual letters."},
    {"titl", "Titling Alternates",
     "Capital forms drawn for large sizes in headlines and titles."},
    {"unic", "Unicase",
     "Mixes upper and lower case into one letter height."},
    {"aalt", "Access All Alternates",
     "Exposes every alternate glyph the font has for a character."},
    {"smcp", "Small Capitals",
     "Turns lower-case letters into small capitals."},
    {"c2sc", "Caps to Small Caps",
     "Turns capital letters into small capitals."},
    {"pcap", "Petite Capitals",
     "Turns lower-case letters into capitals smaller than small caps."},
    {"frac", "Fractions",
     "Builds diagonal fractions from figures separated by a slash (1/2)."},
    {"dnom", "Denominators",
     "Figures drawn as the lower part of a fraction."},
    {"numr", "Numerators",
     "Figures drawn as the upper part of a fraction."},
    {"ordn", "Ordinals",
     "Raised letters for ordinal numbers (1st, 2nd, No)."},
    {"subs", "Subscript",
     "Lowered, smaller figures and letters below the baseline."},
    {"sups", "Superscript",
     "Raised, smaller figures and letters above the baseline."},
    {"sinf", "Scientific Inferiors",
     "Low figures for chemical and mathematical notation (H2O)."},
    {"tnum", "Tabular Figures",
     "Figures of one width so that columns of numbers line up."},
    {"pnum", "Proportional Figures",
     "Figures with widths fitted to their shapes for running text."},
    {"onum", "Oldstyle Figures",
     "Figures with ascenders and descenders that blend into lower-case text."},
    {"lnum", "Lining Figures",
     "Figures of capital height that line up with capitals."},
    {"zero", "Slashed Zero",
     "Draws zero with a slash to tell it from the letter O."},
    {"kern", "Kerning",
     "Fine-tunes the proportional whitespace between specific character pairs (e.g. AV, To, WA)."},
    {"mark", "Mark Positioning",
     "Places accents and other marks on their base letters."},
    {"mkmk", "Mark to Mark",
     "Stacks marks on top of other marks."},
    {"opsz", "Optical Size",
     "Chooses glyph designs drawn for the size the text is set at."},
    {"init", "Initial Forms",
     "Shapes letters take at the start of a word."},
    {"medi", "Medial Forms",
     "Shapes letters take inside a word."},
    {"fina", "Final Forms",
     "Shapes letters take at the end of a word."},
    {"isol", "Isolated Forms",
     "Shapes letters take when they stand alone."},
    {"cv01", "Character Variant 1",
     "An alternate design for one particular character."},
    {"cv02", "Character Variant 2",
     "A second alternate design for one particular character."},
}};

// Copies the view into a QString. The length is passed along because a string_view does not
// promise a terminating null.
QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Walks the table from the start; with 39 rows no index is needed. The returned pointer refers to
// the constant table, so it stays valid and must not be freed. Null means the tag has no row, and
// callers then try the stylistic sets.
const FeatureWords* wordsOf(const QString& tag)
{
    for (const FeatureWords& f : kFeatures)
        if (tag == QLatin1String(f.tag.data(), qsizetype(f.tag.size())))
            return &f;
    return nullptr;
}

// "ss01" to "ss20": the set's number, else 0.
int stylisticSet(const QString& tag)
{
    // The length test comes first so that indexes 2 and 3 exist. isDigit() also accepts decimal
    // digits of other scripts, which lie above '9' in Unicode; the last two comparisons leave just
    // 0 to 9.
    if (tag.size() != 4 || !tag.startsWith(QLatin1String("ss")) || !tag[2].isDigit() || !tag[3].isDigit()
        || tag[2].unicode() > '9' || tag[3].unicode() > '9')
        return 0;
    // Base 10 is the default of toInt(), so a leading zero does no harm: "ss07" gives "07" and
    // then 7.
    const int n = tag.mid(2).toInt();
    // Two digits can still be out of range: "ss00" and "ss21" both give 0, which callers read as
    // "not a set".
    return n >= 1 && n <= 20 ? n : 0;
}

}  // namespace

// For example "liga" gives "Standard Ligatures" from the table, "ss03" gives "Stylistic Set 3",
// and "cv03", which has neither a row nor a set number, gives "CV03".
QString typeTesterFeatureName(const QString& tag)
{
    if (const FeatureWords* f = wordsOf(tag))
        return text(f->name);
    // Zero is free to mean "no set" because set numbers start at 1, so the number can serve as the
    // condition.
    if (const int set = stylisticSet(tag))
        return QStringLiteral("Stylistic Set %1").arg(set);
    return tag.toUpper();
}

// Tries the same steps in the same order as typeTesterFeatureName, so a name and a description for
// one tag come from the same source. A change to the order in one belongs in the other too.
QString typeTesterFeatureDescription(const QString& tag)
{
    if (const FeatureWords* f = wordsOf(tag))
        return text(f->description);
    if (const int set = stylisticSet(tag))
        return QStringLiteral("Switches a designed group of alternate letters (set %1) on together.").arg(set);
    // Here the tag keeps its case, unlike in the name: "cv03" ends the sentence as "cv03".
    return QStringLiteral("Custom OpenType feature: ") + tag;
}

}  // namespace Kernova
