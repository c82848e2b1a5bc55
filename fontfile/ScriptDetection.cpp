/*
 * Works out which scripts a font covers from two sources: the characters its `cmap` maps and the
 * Unicode-range bits its OS/2 table declares. The character map probe picks a subtable, wraps it
 * in a lookup for its format and asks for a few telling characters per script, which fills a
 * ScriptCoverage. The range bits become a list of script words. The remaining functions weigh both
 * against the glyph count and family name; the primary script has to be chosen before the script
 * list is built, because the list takes it as input.
 */
#include "fontfile/ScriptDetection.h"

#include "platform/AsciiText.h"
#include "fontfile/SfntViews.h"

#include <algorithm>
#include <initializer_list>

namespace Kernova {

using Text::containsAny;
using Text::lowerAscii;

namespace {

// Ties a script word to the range bits that declare it; one set bit is enough. A word may have
// more than one row, as "korean" does with bits 28 and 56.
struct RangeTest {
    const char* word;
    // The list does not own its elements. It stays valid here because the arrays behind it live as
    // long as the namespace-scope table.
    std::initializer_list<int> bits;
};

// OS/2 Unicode-range bits. Hanunoo, Buhid and Tagbanwa share bit 84 with
// Tagalog. Old Hungarian, Javanese, Tai Viet and Meetei Mayek have no bit of
// their own; they are given the reserved bits 123 to 126, which fonts leave clear.
const RangeTest kRangeTests[] = {
    {"latin", {0, 1}},        {"latin_ext", {2, 3}},   {"greek", {7, 30}},       {"cyrillic", {9}},
    {"armenian", {10}},       {"hebrew", {11}},        {"vai", {12}},            {"arabic", {13}},
    {"nko", {14}},            {"devanagari", {15}},    {"bengali", {16}},        {"gurmukhi", {17}},
    {"gujarati", {18}},       {"oriya", {19}},         {"tamil", {20}},          {"telugu", {21}},
    {"kannada", {22}},        {"malayalam", {23}},     {"thai", {24}},           {"lao", {25}},
    {"georgian", {26}},       {"balinese", {27}},      {"korean", {28}},         {"vietnamese", {29}},
    {"chinese", {51}},        {"korean", {56}},        {"phoenician", {58}},     {"japanese", {49, 50}},
    {"chinese", {59}},        {"tibetan", {70}},       {"syriac", {71}},         {"thaana", {72}},
    {"sinhala", {73}},        {"myanmar", {74}},       {"ethiopic", {75}},       {"cherokee", {76}},
    {"canadian_aboriginal", {77}}, {"ogham", {78}},    {"runic", {79}},          {"khmer", {80}},
    {"mongolian", {81}},      {"yi", {83}},            {"tagalog", {84}},        {"hanunoo", {84}},
    {"buhid", {84}},          {"tagbanwa", {84}},      {"old_hungarian", {123}}, {"coptic", {8}},
    {"limbu", {93}},          {"tai_le", {94}},        {"new_tai_lue", {95}},    {"buginese", {96}},
    {"glagolitic", {97}},     {"tifinagh", {98}},      {"sylheti_nagri", {100}}, {"linear_b", {101}},
    {"ugaritic", {103}},      {"old_persian", {104}},  {"shavian", {105}},       {"osmanya", {106}},
    {"cypriot", {107}},       {"kharoshthi", {108}},   {"cuneiform", {110}},     {"sundanese", {112}},
    {"lepcha", {113}},        {"ol_chiki", {114}},     {"saurashtra", {115}},    {"kayah_li", {116}},
    {"rejang", {117}},        {"cham", {118}},         {"lycian", {121}},        {"javanese", {124}},
    {"tai_viet", {125}},      {"meetei_mayek", {126}},
};

// How one subtable answers "is this character drawn?".
class CmapLookup {
public:
    virtual ~CmapLookup() = default;
    // False covers both a character that is not mapped and one whose subtable entry cannot be
    // read.
    virtual bool present(uint32_t code) const = 0;
};

// Format 0 is a 6-byte header followed by one glyph byte for each of 256 codes, so the glyph of
// 'A' (65) is at offset 71.
class Format0Lookup final : public CmapLookup {
public:
    Format0Lookup(ByteReader sub, const OutlineTest& outlines) : m_sub(sub), m_outlines(outlines) {}
    bool present(uint32_t code) const override
    {
        if (code > 255)
            return false;
        const uint8_t glyph = m_sub.u8(6 + code).value_or(0);
        return glyph != 0 && m_outlines.glyphHasOutline(glyph);
    }

private:
    ByteReader m_sub;
    // Held by reference: the OutlineTest must outlive the lookup.
    const OutlineTest& m_outlines;
};

// Format 4 keeps four parallel arrays of 16-bit values, one entry per segment: end codes, start
// codes, deltas and range offsets. Two padding bytes follow the end codes. With 3 segments they
// begin at offsets 14, 22, 28 and 34.
class Format4Lookup final : public CmapLookup {
public:
    // `sub` runs from the subtable start to the end of the bytes read, so
    // glyph-index entries are looked up anywhere in what was read.
    Format4Lookup(ByteReader sub, uint32_t segCount, const OutlineTest& outlines)
        : m_sub(sub), m_segCount(segCount), m_outlines(outlines)
    {
    }

    bool present(uint32_t code) const override
    {
        const uint16_t glyph = glyphOf(code);
        return glyph != 0 && m_outlines.glyphHasOutline(glyph);
    }

private:
    // Returns the glyph mapped to the code, or 0 when there is none, which is also the number of
    // the missing glyph.
    uint16_t glyphOf(uint32_t code) const
    {
        if (code > 0xFFFF)
            return 0;
        // Segments are sorted by end code: find the first that ends at or after the code.
        uint32_t lo = 0, hi = m_segCount;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            // An end code that cannot be read counts as 0, which moves the search to the right for
            // every code above 0.
            if (m_sub.u16(14 + 2ull * mid).value_or(0) < code)
                lo = mid + 1;
            else
                hi = mid;
        }
        // The code lies after the last segment, or there are no segments.
        if (lo >= m_segCount)
            return 0;
        const uint64_t seg = 2ull * lo;
        const uint64_t n2 = 2ull * m_segCount;
        const uint16_t start = m_sub.u16(16 + n2 + seg).value_or(0xFFFF);
        // The code falls in the gap before this segment.
        if (start > code)
            return 0;
        const uint16_t delta = m_sub.u16(16 + 2 * n2 + seg).value_or(0);
        const uint64_t rangeAt = 16 + 3 * n2 + seg;
        const auto rangeOffset = m_sub.u16(rangeAt);
        if (!rangeOffset)
            return 0;
        // The sum wraps at 65536, which lets a delta act as a negative number: code 0x41 with
        // delta 0xFFC3 gives 0x10004, cut to glyph 4.
        if (*rangeOffset == 0)
            return static_cast<uint16_t>((code + delta) & 0xFFFF);
        // The range offset counts bytes from its own position in the table. With the entry at 36,
        // an offset of 4 and a code two past the start, the glyph index is read at 36 + 4 + 4 =
        // 44.
        const auto entry = m_sub.u16(rangeAt + *rangeOffset + 2ull * (code - start));
        // A stored 0 means no glyph. It must be caught before the delta is added, or it would turn
        // into a real glyph number.
        if (!entry || *entry == 0)
            return 0;
        return static_cast<uint16_t>((*entry + delta) & 0xFFFF);
    }

    ByteReader m_sub;
    uint32_t m_segCount;
    const OutlineTest& m_outlines;
};

// Format 12 has a 16-byte header and then 12-byte groups, each beginning with the first and last
// code it covers.
class Format12Lookup final : public CmapLookup {
public:
    Format12Lookup(ByteReader sub, uint32_t numGroups) : m_sub(sub)
    {
        // Only the groups that lie within the bytes read take part.
        const uint64_t fit = sub.size() >= 16 ? (sub.size() - 16) / 12 : 0;
        // A stated count of 10 in a 52-byte subtable is cut to (52 - 16) / 12 = 3.
        m_groups = static_cast<uint32_t>(std::min<uint64_t>(numGroups, fit));
    }

    // Coverage only: the glyph is not looked at.
    bool present(uint32_t code) const override
    {
        // Groups are sorted by start code: find the last that starts at or before the code.
        uint32_t lo = 0, hi = m_groups;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            // A start code that cannot be read counts as the highest value, so the search moves
            // left.
            if (m_sub.u32(16 + 12ull * mid).value_or(UINT32_MAX) <= code)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == 0)
            return false;
        const uint64_t group = 16 + 12ull * (lo - 1);
        // The group found may end before the code: with groups 0x20-0x7E and 0xA0-0xFF, code 0x80
        // selects the first, whose end 0x7E is too low, so the answer is false.
        return m_sub.u32(group).value_or(UINT32_MAX) <= code && code <= m_sub.u32(group + 4).value_or(0);
    }

private:
    ByteReader m_sub;
    uint32_t m_groups = 0;
};

// True on the first hit; an empty list gives false.
bool anyPresent(const CmapLookup& map, std::initializer_list<uint32_t> codes)
{
    for (const uint32_t c : codes)
        if (map.present(c))
            return true;
    return false;
}

// False on the first miss; an empty list gives true.
bool allPresent(const CmapLookup& map, std::initializer_list<uint32_t> codes)
{
    for (const uint32_t c : codes)
        if (!map.present(c))
            return false;
    return true;
}

// Symbol-encoded fonts (encoding 0) put their letters at U+F000 + code.
void probeLatin(const CmapLookup& map, bool symbolEncoded, ScriptCoverage& c)
{
    // The loop ends at the first letter found and does not start if an earlier subtable already
    // set the flag, so results add up over several calls.
    for (uint32_t code = 'A'; code <= 'Z' && !c.upper; ++code)
        c.upper = map.present(code) || (symbolEncoded && map.present(0xF000 + code));
    for (uint32_t code = 'a'; code <= 'z' && !c.lower; ++code)
        c.lower = map.present(code) || (symbolEncoded && map.present(0xF000 + code));
}

// Sets flags but never clears one. Kana and Hangul need one of their sample characters, while the
// alphabets need all of theirs, so a stray letter used as a symbol does not count as a script.
void probeAll(const CmapLookup& map, bool symbolEncoded, ScriptCoverage& c)
{
    probeLatin(map, symbolEncoded, c);
    c.hiragana = c.hiragana || anyPresent(map, {0x3042, 0x3044, 0x304B, 0x3055});
    c.katakana = c.katakana || anyPresent(map, {0x30A2, 0x30A4, 0x30AB, 0x30B5});
    int ideographs = 0;
    // Two of the seven ideographs are required, and probing stops once both are found. A single
    // ideograph is not enough to claim the script.
    for (const uint32_t code : {0x4E00, 0x4E8C, 0x6587, 0x5B57, 0x65E5, 0x672C, 0x8A9E})
        if (ideographs < 2 && map.present(code))
            ++ideographs;
    c.cjk = c.cjk || ideographs >= 2;
    c.hangul = c.hangul || anyPresent(map, {0xAC00, 0xAC01, 0xB098});
    c.arabic = c.arabic || allPresent(map, {0x0627, 0x0628, 0x0644});
    c.hebrew = c.hebrew || allPresent(map, {0x05D0, 0x05D1});
    c.syriac = c.syriac || allPresent(map, {0x0710, 0x0712});
    c.thai = c.thai || allPresent(map, {0x0E01, 0x0E02});
    c.devanagari = c.devanagari || allPresent(map, {0x0905, 0x0915});
    c.cyrillic = c.cyrillic || allPresent(map, {0x0410, 0x0411, 0x0412});
    c.greek = c.greek || allPresent(map, {0x03B1, 0x03B2, 0x03B3});
}

// Exact, case-sensitive match of a whole word.
bool listed(const std::vector<std::string>& words, std::string_view word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Whether a word of the Unicode-range list is borne out by the character map:
// the scripts that are probed need their probe, all others are taken as declared.
bool rangeWordConfirmed(std::string_view word, const ScriptCoverage& c)
{
    // Kana alone does not confirm Japanese; ideographs must be present too.
    if (word == "japanese")
        return c.kana() && c.cjk;
    if (word == "korean")
        return c.hangul;
    if (word == "chinese")
        return c.cjk;
    const std::pair<std::string_view, bool> probed[] = {
        {"arabic", c.arabic},         {"hebrew", c.hebrew},     {"syriac", c.syriac}, {"thai", c.thai},
        {"devanagari", c.devanagari}, {"cyrillic", c.cyrillic}, {"greek", c.greek},
    };
    for (const auto& [probedWord, flag] : probed)
        if (word == probedWord)
            return flag;
    return true;
}

}  // namespace

// Returns words in table order, not in bit order. A word with two rows can appear twice, which the
// callers below tolerate: one takes the first match and the other drops repeats.
std::vector<std::string> unicodeRangeScripts(const std::array<uint32_t, 4>& ranges)
{
    // Each array element holds 32 bits: bit 70 is bit 6 of `ranges[2]`. Bits must stay within 0 to
    // 127.
    const auto bitSet = [&](int bit) { return (ranges[bit / 32] >> (bit % 32)) & 1u; };
    std::vector<std::string> words;
    for (const auto& test : kRangeTests)
        for (const int bit : test.bits)
            if (bitSet(bit)) {
                words.emplace_back(test.word);
                // Stops at the first set bit, so one row adds its word once.
                break;
            }
    return words;
}

// Walks the encoding records in file order. The first accepted subtable of format 4 or 12 settles
// the result, and later ones are not read. Format 0 only contributes Latin letter case, and the
// walk continues after it.
ScriptCoverage probeCharacterMap(const ByteReader& cmap, const OutlineTest& outlines)
{
    ScriptCoverage found;
    // Used when no subtable could be fully probed: it keeps the letter case found so far and does
    // not set `probed`, so callers can tell missing evidence from a negative answer.
    const auto withoutScripts = [&] {
        ScriptCoverage latinOnly;
        latinOnly.upper = found.upper;
        latinOnly.lower = found.lower;
        return latinOnly;
    };
    const auto table = CmapTable::from(cmap);
    if (!table || table->numTables() == 0)
        return withoutScripts();

    for (uint32_t i = 0; i < table->numTables(); ++i) {
        const auto record = table->encodingRecord(i);
        if (!record)
            break;
        const uint16_t platform = record->platformId;
        const uint16_t encoding = record->encodingId;
        const bool accepted = (platform == PlatformId::Windows
                               && (encoding == WindowsEncoding::Symbol || encoding == WindowsEncoding::UnicodeBmp
                                   || encoding == WindowsEncoding::UnicodeFull))
                           || platform == PlatformId::Unicode
                           || (platform == PlatformId::Macintosh && encoding == kMacRomanEncoding);
        // Six bytes are the least needed to read the format and, for format 0, to reach the glyph
        // array.
        if (!accepted || !cmap.contains(record->subtableOffset, 6))
            continue;
        const ByteReader sub = cmap.tail(record->subtableOffset);
        const bool symbolEncoded = encoding == WindowsEncoding::Symbol;
        switch (sub.u16(0).value_or(0)) {
        case 0:
            // 262 is the 6-byte header plus 256 glyph bytes.
            if (sub.contains(0, 262))
                probeLatin(Format0Lookup(sub, outlines), false, found);
            break;
        case 4: {
            // The table stores twice the segment count.
            const uint32_t segCount = sub.u16(6).value_or(0) / 2;
            // 16 bytes of header and padding plus four 2-byte entries per segment: 40 bytes for 3
            // segments. The glyph array after them is not required here, since each of its reads
            // is checked on its own.
            if (!sub.contains(0, 16 + 8ull * segCount))
                return withoutScripts();
            probeAll(Format4Lookup(sub, segCount, outlines), symbolEncoded, found);
            found.probed = true;
            return found;
        }
        case 12:
            if (!sub.contains(0, 16))
                return withoutScripts();
            // The lookup limits the stated group count to what fits, so the raw value can be
            // passed on.
            probeAll(Format12Lookup(sub, sub.u32(12).value_or(0)), false, found);
            found.probed = true;
            return found;
        default:
            break;
        }
    }
    return withoutScripts();
}

std::string casingFor(const ScriptCoverage& c)
{
    if (c.upper && c.lower)
        return "mixed";
    if (c.upper)
        return "uppercase";
    if (c.lower)
        return "lowercase";
    return "none";
}

// Picks one script in two stages. A font with Latin letters stays "latin" unless there is strong
// evidence for another script; one without them takes the first script its character map shows,
// and then the declared ranges. The order of the tests is part of the result.
std::string choosePrimaryScript(const ScriptCoverage& c, const std::vector<std::string>& ranges,
                                uint32_t glyphCount, std::string_view familyName)
{
    const std::string family = lowerAscii(familyName);
    const bool notMixed = !c.mixedCase();
    const uint32_t g = glyphCount;

    if (c.latin()) {
        // Kana is tested before plain ideographs because Japanese fonts contain both; tested the
        // other way round, they would come out as "chinese". Hangul precedes ideographs for the
        // same reason.
        if (c.kana() && c.cjk && g >= 1000)
            return "japanese";
        if (c.hangul && g >= 800)
            return "korean";
        if (c.cjk && g >= 1000)
            return "chinese";
        // Three things must agree: the letters are mapped, the range is declared, and either the
        // family name points to the script or the Latin letters are not in mixed case. Many Latin
        // families also carry Arabic, and they stay "latin".
        if (c.arabic && listed(ranges, "arabic")
            && (containsAny(family, {"arabic", "kufi", "naskh", "ruqaa", "amiri", "scheherazade"}) || notMixed))
            return "arabic";
        // Hebrew also has a glyph limit: at 500 or more the font is not called Hebrew here.
        if (c.hebrew && listed(ranges, "hebrew") && (containsAny(family, {"hebrew"}) || notMixed) && g < 500)
            return "hebrew";
        if (c.syriac && listed(ranges, "syriac")
            && (containsAny(family, {"syriac", "estrangelo", "idiqlat", "ramsina"}) || notMixed))
            return "syriac";
        if (c.thai && listed(ranges, "thai") && (containsAny(family, {"thai"}) || notMixed))
            return "thai";
        if (c.devanagari && listed(ranges, "devanagari")
            && (containsAny(family, {"devanagari", "hindi"}) || notMixed))
            return "devanagari";
        return "latin";
    }

    if (c.arabic)
        return "arabic";
    // Kana without ideographs and with fewer than 500 glyphs is not settled here and goes on to
    // the tests below.
    if (c.kana()) {
        if (c.cjk || g >= 500)
            return "japanese";
    } else if (c.cjk && g >= 1000) {
        // Below 1000 glyphs, ideographs alone do not decide. A font with 600 can still become
        // "chinese" through its declared ranges if no probed script comes first.
        return "chinese";
    }
    if (c.hangul)
        return "korean";
    if (c.hebrew)
        return "hebrew";
    if (c.syriac)
        return "syriac";
    if (c.thai)
        return "thai";
    if (c.devanagari)
        return "devanagari";
    if (c.cyrillic)
        return "cyrillic";
    if (c.greek)
        return "greek";
    // A declared script that the character map contradicts is not taken:
    // Indic fonts declare the Devanagari block for its dandas without having
    // Devanagari letters. Without a usable character map the declaration stands.
    for (const auto& word : ranges)
        if (word != "latin" && word != "latin_ext" && (!c.probed || rangeWordConfirmed(word, c)))
            return word;
    // Neither the character map nor the declared ranges named a usable script.
    return "symbol";
}

// Lists scripts without repeats, those shown by the character map first and further declared ones
// after them, so the order reflects the strength of the evidence.
std::vector<std::string> buildScriptList(const ScriptCoverage& c, const std::vector<std::string>& ranges,
                                         uint32_t glyphCount, std::string_view primaryScript)
{
    std::vector<std::string> list;
    const auto add = [&](std::string_view word) {
        if (!listed(list, word))
            list.emplace_back(word);
    };
    if (c.latin())
        add("latin");
    // Kana needs ideographs or at least 500 glyphs, the same rule that chooses Japanese for fonts
    // without Latin letters.
    if (c.kana() && (c.cjk || glyphCount >= 500))
        add("japanese");
    if (c.hangul)
        add("korean");
    // A Japanese font's ideographs do not count as evidence of Chinese by themselves.
    if (c.cjk && primaryScript != "japanese")
        add("chinese");
    const std::pair<const char*, bool> probed[] = {
        {"arabic", c.arabic}, {"hebrew", c.hebrew},         {"syriac", c.syriac}, {"thai", c.thai},
        {"devanagari", c.devanagari}, {"cyrillic", c.cyrillic}, {"greek", c.greek},
    };
    for (const auto& [word, flag] : probed)
        if (flag)
            add(word);

    // Declared words outside the probed set are accepted as they stand; `add` skips those already
    // listed.
    for (const auto& word : ranges)
        if (rangeWordConfirmed(word, c))
            add(word);
    // A font with glyphs but no recognised script is listed as Latin, so the list is empty only
    // when the glyph count is 0 and nothing was found.
    if (list.empty() && glyphCount != 0)
        list.emplace_back("latin");
    return list;
}

}  // namespace Kernova
