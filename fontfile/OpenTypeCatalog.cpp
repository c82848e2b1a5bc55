/*
 * Builds a sorted list of a font's layout features with wording, sample text and a tile for each.
 * The feature lists of GSUB and GPOS are walked one after the other into a shared context that
 * holds one entry per tag. Wording comes from a fixed table, from the numbered set and variant
 * patterns, or from a generic fallback. Names that the font supplies itself are gathered during
 * the walks and put over the built-in titles only after both are finished. The entries are then
 * moved into the catalogue and ordered by category and tag.
 */
#include "fontfile/OpenTypeCatalog.h"

#include "fontfile/ByteReader.h"
#include "fontfile/SfntTables.h"
#include "platform/Logger.h"

#include <algorithm>
#include <map>
#include <exception>

namespace Kernova {
namespace {

// One built-in description, keyed by the four-letter tag. A row may leave out its last value; the
// empty glyph then tells describeOpenTypeFeature to keep the tile made from the tag.
struct FeatureRow {
    const char* tag;
    const char* title;
    const char* category;
    bool defaultOn;
    const char* description;
    const char* sample;
    const char* glyph = "";  // the tile's characters; empty: the tag's first two letters
};

// clang-format off
constexpr FeatureRow kFeatureRows[] = {
    {"liga", "Standard Ligatures", "ligatures", true, "Replaces letter pairs like fi, fl, ff with unified ligature glyphs.", "office flying specific baffle fine fjord", "fi"},
    {"dlig", "Discretionary Ligatures", "ligatures", false, "Decorative ligatures like ct, st, sp, and historical connections.", "Act strange Star special aesthetic catch", "ct"},
    {"hlig", "Historical Ligatures", "ligatures", false, "Vintage ligature glyphs used in classical print typography.", "Historical typography antique press", "st"},
    {"calt", "Contextual Alternates", "ligatures", true, "Substitutes alternate glyphs based on surrounding letters for natural flow.", "Connecting script agile jumping water", "ag"},
    {"swsh", "Swashes", "ligatures", false, "Replaces standard glyphs with elegant flourished swashes.", "Queen of the Renaissance Midnight Sky", "Q~"},
    {"cswh", "Contextual Swash", "ligatures", false, "Applies swashes contextually at word beginnings or line endings.", "Wonderful Symphony Night Twilight", "W~"},
    {"salt", "Stylistic Alternates", "ligatures", false, "Alternative stylistic designs for select individual characters.", "Modern artistic flair geometric rhythm", "a\u2022"},
    {"titl", "Titling Alternates", "ligatures", false, "Letterforms proportioned specifically for headlines and titles.", "HEADLINE TITLES IN DISPLAY CAPITALS", "TI"},
    {"clig", "Contextual Ligatures", "ligatures", true, "Ligatures applied conditionally in specific contexts.", "Typographic flow and contextual balance"},
    {"rlig", "Required Ligatures", "ligatures", true, "Ligatures required for proper orthographic rendering.", "Required ligatures connecting glyphs"},
    {"smcp", "Small Capitals", "capitals", false, "Replaces lowercase letters with small capitals matching x-height.", "United Nations Educational Scientific Culture", "Aa"},
    {"c2sc", "Small Caps from Capitals", "capitals", false, "Converts uppercase capital letters to small capitals.", "UNESCO NATO DESIGN STUDIO 2026", "SC"},
    {"case", "Case-Sensitive Forms", "capitals", false, "Shifts punctuation and brackets to align with all-caps text.", "(DESIGN) [123] {TEST} «READY» • HYPHEN-LINE", "A-B"},
    {"cpsp", "Capital Spacing", "capitals", false, "Adjusts inter-letter spacing for sequences of all-capital letters.", "SPACING BETWEEN SEQUENTIAL ALL CAPITALS", "A B"},
    {"unic", "Unicase", "capitals", false, "Artistic mix of capital and lowercase letterforms.", "Unicase Display Typographic Letterforms"},
    {"frac", "Fractions", "numbers", false, "Converts slashed numbers into formatted diagonal fractions.", "1/2 3/4 5/8 7/16 99/100 123/456", "\u00bd"},
    {"afrc", "Alternative Fractions", "numbers", false, "Formats fractions with horizontal fraction dividing bars.", "1/2 3/4 5/8 7/16 23/45"},
    {"onum", "Oldstyle Figures", "numbers", false, "Numbers with varying heights and descenders blending into body text.", "In 1984, over 2,450 books were published in 1789.", "12"},
    {"lnum", "Lining Figures", "numbers", false, "Numbers with uniform height matching uppercase letters.", "Sales in 2026 reached $1,450,000 across 980 stores.", "34"},
    {"pnum", "Proportional Figures", "numbers", false, "Numbers with proportional widths suited for body text reading.", "0123456789 (proportional figure widths)", "56"},
    {"tnum", "Tabular Figures", "numbers", false, "Numbers with equal advance width for aligned tables and columns.", "$1,250.00\n$8,940.50\n$3,100.25", "78"},
    {"ordn", "Ordinals", "numbers", false, "Replaces ordinal indicators with raised superscript letters.", "1st, 2nd, 3rd, 4th, 1er, 2e, 1º, 2ª", "1\u02e2\u1d57"},
    {"zero", "Slashed Zero", "numbers", false, "Replaces zero with a slashed zero to distinguish from letter O.", "0 vs O: 100, 200, 300, 4000 vs MOON SOON", "0\u0338"},
    {"sups", "Superscript", "numbers", false, "Replaces characters with elevated superscript figures.", "x2 + y3 = z4 (E = mc2, 105)", "x\u00b2"},
    {"subs", "Subscript", "numbers", false, "Replaces characters with lowered subscript figures.", "H2O + CO2 -> H2CO3, C6H12O6", "x\u2082"},
    {"numr", "Numerators", "numbers", false, "Numerator figures for custom fraction building.", "1 2 3 4 5 6 7 8 9 (numerators)", "N\u00b9"},
    {"dnom", "Denominators", "numbers", false, "Denominator figures for custom fraction building.", "2 3 4 5 6 7 8 9 (denominators)", "D\u2081"},
    {"sinf", "Scientific Inferiors", "numbers", false, "Subscript numbers proportioned for scientific formulas.", "H2SO4, KMnO4, CH3COOH", "H\u2082"},
    {"kern", "Kerning", "positioning", true, "Adjusts horizontal spacing between specific pairs of letters.", "AV To AWAY WATER WA VO Ta Ty", "AV"},
    {"mark", "Mark Positioning", "positioning", true, "Positions diacritic marks accurately over base glyphs.", "Café naïve Über résumé piñata Ångström", "\u25cc\u0301"},
    {"mkmk", "Mark to Mark", "positioning", true, "Positions accents and diacritics relative to other marks.", "Multi-accent diacritics positioning", "\u25cc\u0301\u0302"},
    {"locl", "Localized Forms", "other", true, "Substitutes glyphs appropriate for specific language locales.", "Localized orthographic variants", "\U0001F310"},
    {"ccmp", "Glyph Composition", "other", true, "Composes character and accent pairs into unified glyphs.", "Accented character composition decomposition"},
    {"rvrn", "Required Variations", "other", true, "Variation substitutions required by variable font axes.", "Variable axis substitutions"},
    {"aalt", "Access All Alternates", "other", false, "Provides access to all alternate glyphs available in the font.", "All character alternate glyphs"},
};
// clang-format on

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The set number of "ssNN" / "cvNN" tags, or -1.
int numberedTag(const std::string& tag, const char* prefix)
{
    // The length test comes first so that the indexing stays in range. "ss07" gives 7 and "ss1a"
    // gives -1; "cv00" gives 0, which is why callers test for n >= 0.
    if (tag.size() != 4 || tag[0] != prefix[0] || tag[1] != prefix[1] || !isDigit(tag[2]) || !isDigit(tag[3]))
        return -1;
    return (tag[2] - '0') * 10 + (tag[3] - '0');
}

// Changes only a to z and does not depend on the locale; other bytes, including those of UTF-8
// text, come back as they were.
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string asciiUpper(std::string text)
{
    for (char& c : text)
        c = asciiUpper(c);
    return text;
}

// The tile of a tag without a glyph of its own: a set or variant shows its
// whole tag, anything else its first two letters, in capitals.
std::string fallbackGlyph(const std::string& tag)
{
    // Looks at the prefix only, without asking for digits: "ss01" gives "SS01" and "ssty" gives
    // "SSTY", while "clig" gives "CL".
    if (tag.rfind("ss", 0) == 0 || tag.rfind("cv", 0) == 0)
        return asciiUpper(tag);
    return asciiUpper(tag.substr(0, 2));
}

// State of one catalogue walk, shared by the GSUB and GPOS passes.
struct LayoutFeatureContext {
    // Both references are borrowed, so the font and the name map must outlive the context.
    const StreamedFontFile& font;
    const std::map<uint16_t, std::string>& names;  // name ID -> text
    // Kept apart from the features so that the wording can be applied once, after both passes. If
    // several records name the same tag, the last one read wins.
    std::map<std::string, std::string> uiNames;    // tag -> the font's own feature name
    // Keyed by tag, so a feature listed many times, as happens when scripts and languages have
    // their own records, makes one entry.
    std::map<std::string, OpenTypeFeature> features;
};

}  // namespace

// Gives the sort position of a category. "other" and any word not listed here share the last rank,
// so a new category sorts to the end until it gets a line of its own.
int featureCategoryRank(const std::string& category)
{
    if (category == "ligatures")
        return 1;
    if (category == "capitals")
        return 2;
    if (category == "numbers")
        return 3;
    if (category == "stylistic")
        return 4;
    if (category == "positioning")
        return 5;
    return 6;
}

// Tries the fixed rows first, then the two numbered patterns, then the generic wording, so every
// tag gets a name, category, description and sample. The table field is left for the caller to
// fill.
OpenTypeFeature describeOpenTypeFeature(const std::string& tag)
{
    OpenTypeFeature f;
    f.tag = tag;
    // Set before the search so that every way out has a tile; a table row replaces it only when it
    // brings a glyph of its own.
    f.sampleGlyph = fallbackGlyph(tag);
    for (const auto& row : kFeatureRows) {
        if (tag == row.tag) {
            f.name = row.title;
            f.category = row.category;
            f.isDefaultOn = row.defaultOn;
            f.description = row.description;
            f.sampleText = row.sample;
            if (*row.glyph != '\0')
                f.sampleGlyph = row.glyph;
            return f;
        }
    }
    // The number is written without its leading zero: "ss01" becomes "Stylistic Set 1".
    if (const int n = numberedTag(tag, "ss"); n >= 0) {
        f.name = "Stylistic Set " + std::to_string(n);
        f.category = "stylistic";
        f.description = "Alternate character styles and letterform variants for set " + std::to_string(n) + ".";
        f.sampleText = "Sphinx of black quartz, judge my vow agile typography";
        return f;
    }
    if (const int n = numberedTag(tag, "cv"); n >= 0) {
        f.name = "Character Variant " + std::to_string(n);
        f.category = "stylistic";
        f.description = "Specific glyph variant substitution " + std::to_string(n) + ".";
        f.sampleText = "The quick brown fox jumps over the lazy dog";
        return f;
    }
    // Reached by tags that are neither in the table nor numbered, such as a vendor's private
    // feature; the raw tag is shown so the user can still tell it apart.
    f.name = "Feature " + tag;
    f.category = "other";
    f.description = "OpenType feature tag '" + tag + "'.";
    f.sampleText = "Sphinx of black quartz, judge my vow";
    return f;
}

namespace {

// Walks the feature list of one layout table (`tableTag` "GSUB" or "GPOS")
// into the context; `featureCount` receives the count the list states.
void collectLayoutFeatures(LayoutFeatureContext& context, uint32_t tag, const std::string& tableTag,
                           uint32_t& featureCount)
{
    // A table that cannot be read, or whose header or count is missing, adds nothing and leaves
    // `featureCount` as the caller set it.
    const auto bytes = context.font.readTable(tag);
    if (!bytes)
        return;
    const ByteReader table(*bytes);
    const auto header = LayoutHeader::from(table);
    if (!header)
        return;
    // Offsets are held in 64 bits, so adding the 16-bit offsets read from the font cannot wrap
    // round.
    const uint64_t listOffset = header->featureListOffset();
    const auto count = table.u16(listOffset);
    if (!count)
        return;
    // This is the stated number of records, not of distinct tags: it includes repeats and any
    // records that turn out to be cut off, so it can be larger than the number of catalogue
    // entries.
    featureCount = *count;

    for (uint64_t i = 0; i < *count; ++i) {
        // Records of six bytes follow the two-byte count: a four-byte tag and a two-byte offset.
        // Record 2 thus starts 2 + 12 = 14 bytes into the list. The first record that does not fit
        // ends the walk, and the features found before it are kept.
        const auto record = table.sub(listOffset + 2 + 6 * i, 6);
        if (!record)
            break;
        // From here to the end of the loop `tag` is the feature's text and hides the parameter of
        // the same name, which is the number of the layout table.
        const std::string tag = sfntTagText(record->u32(0).value_or(0));
        // The stored offset counts from the start of the feature list, not from the start of the
        // layout table.
        const uint64_t featureOffset = listOffset + record->u16(4).value_or(0);

        // The second word of the feature parameters names the feature in the
        // name table (stylistic sets and character variants use this).
        if (const auto params = table.u16(featureOffset); params && *params != 0) {
            // The parameters' offset counts from the feature's own table, so it is added to
            // `featureOffset` and not to `listOffset`.
            const uint64_t paramsOffset = featureOffset + *params;
            // Asks for four bytes, the leading word and the name ID after it, before reading the
            // second word.
            const auto nameId = table.contains(paramsOffset, 4) ? table.u16(paramsOffset + 2) : std::nullopt;
            if (nameId && *nameId != 0) {
                // A name ID without text in the font's name map is passed over, so the built-in
                // title stays.
                if (const auto name = context.names.find(*nameId); name != context.names.end())
                    context.uiNames[tag] = name->second;
            }
        }

        // A tag met again in the same table changes nothing. A tag from the GSUB pass that turns
        // up in GPOS too has its table changed to "BOTH", and later GPOS repeats leave it so.
        auto existing = context.features.find(tag);
        if (existing == context.features.end()) {
            OpenTypeFeature feature = describeOpenTypeFeature(tag);
            feature.table = tableTag;
            context.features.emplace(tag, std::move(feature));
        } else if (existing->second.table != tableTag) {
            existing->second.table = "BOTH";
        }
    }
}

}  // namespace

// Returns true when the font has a GSUB or GPOS table, even if no feature could be read from it; a
// GDEF table alone is not enough. Exceptions thrown while reading are logged and turned into
// false, so callers need only check the result.
bool extractOpenTypeCatalog(const std::string& path, OpenTypeCatalog& catalog, uint32_t faceIndex)
{
    // Clears what an earlier call left in the caller's object. If the font cannot be opened, the
    // path is the only field set after this.
    catalog = OpenTypeCatalog{};
    catalog.filePath = path;
    try {
        const auto font = openStreamedFontFile(path, faceIndex);
        if (!font)
            return false;
        catalog.hasGSUB = font->face.has(makeTag("GSUB"));
        catalog.hasGPOS = font->face.has(makeTag("GPOS"));
        catalog.hasGDEF = font->face.has(makeTag("GDEF"));

        // Must be a named local: the context keeps a reference to it through both walks.
        const auto names = readNameMap(*font);
        LayoutFeatureContext context{*font, names, {}, {}};
        // GSUB goes first, so for a tag that both tables name, the text found through GPOS is the
        // one that stays.
        if (catalog.hasGSUB)
            collectLayoutFeatures(context, makeTag("GSUB"), "GSUB", catalog.gsubFeatureCount);
        if (catalog.hasGPOS)
            collectLayoutFeatures(context, makeTag("GPOS"), "GPOS", catalog.gposFeatureCount);

        // The font's own name replaces the title only; category, description and sample stay as
        // built in. Each feature is moved out, so the context's map must not be read after this
        // loop.
        for (auto& [tag, feature] : context.features) {
            if (const auto ui = context.uiNames.find(tag); ui != context.uiNames.end())
                feature.name = ui->second;
            catalog.features.push_back(std::move(feature));
        }
        // Orders by category rank, then by tag: "smcp" (rank 2) comes before "frac" (3), "ss01"
        // (4) and "kern" (5), and within ligatures "calt" comes before "liga".
        std::stable_sort(catalog.features.begin(), catalog.features.end(),
                         [](const OpenTypeFeature& a, const OpenTypeFeature& b) {
                             const int ra = featureCategoryRank(a.category);
                             const int rb = featureCategoryRank(b.category);
                             return ra != rb ? ra < rb : a.tag < b.tag;
                         });
        return !catalog.features.empty() || catalog.hasGSUB || catalog.hasGPOS;
    } catch (const std::exception& e) {
        Logger::getInstance().log("ERROR", std::string("Exception in extractOpenTypeCatalog: ") + e.what());
        return false;
    } catch (...) {
        // Catches thrown values that do not derive from std::exception, which carry no message to
        // log.
        Logger::getInstance().log("ERROR", "Unknown exception in extractOpenTypeCatalog");
        return false;
    }
}

}  // namespace Kernova
