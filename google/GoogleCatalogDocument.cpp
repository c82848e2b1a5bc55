/*
 * Turns catalogue JSON into family rows, name lists and download tasks, and converts the service's
 * metadata into a catalogue document. RowBuilder makes one row per entry, moving strings out of
 * the parsed document and passing addresses through the context's rebase and permission hooks. The
 * readers differ in strictness: building rows stops at the first malformed entry, while the task
 * list skips and counts it. The metadata conversion keeps entries the current catalogue already
 * has and composes the others from names, axes and weights. Nothing here opens files; text comes
 * in as views and settings through the context.
 */
#include "google/GoogleCatalogDocument.h"

#include "fontfile/ColourFontNames.h"
#include "fontfile/SampleTexts.h"
#include "fontfile/WeightNames.h"
#include "platform/AsciiText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

namespace Kernova::Google {
namespace {

using nlohmann::json;

// A key of the wrong JSON type: ends the reading of the document.
struct MalformedEntry : std::runtime_error {
    MalformedEntry() : std::runtime_error("malformed catalogue entry") {}
};

// Parses with exceptions turned off, so bad JSON comes back as a discarded value and turns into
// nullopt, as does text above the size cap.
std::optional<json> parseDocument(std::string_view text)
{
    if (text.size() > kMaxDocumentBytes)
        return std::nullopt;
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded())
        return std::nullopt;
    return doc;
}

// Encodes code points as UTF-8 with the separator between them but not after the last. U+E88A
// takes the three-byte branch and gives EE A2 8A.
std::string utf8(std::initializer_list<char32_t> codePoints, std::string_view separator)
{
    std::string out;
    bool first = true;
    for (char32_t cp : codePoints) {
        if (!first)
            out += separator;
        first = false;
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            // Code points from 0x10000 up need four bytes: U+1CF50 gives F0 9C BD 90.
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

const std::string& iconSampleText()
{
    static const std::string text = utf8({0xE88A, 0xE8B8, 0xE87C, 0xE838, 0xE872, 0xE145, 0xE87D, 0xE897, 0xE853,
                                          0xE5CD, 0xE5C8, 0xE86C},
                                         " ");
    return text;
}

// The two code points of a pair are joined without a gap, and two spaces part one pair from the
// next. The text is built on first use and then shared.
const std::string& znamennySampleText()
{
    static const std::string text = [] {
        const std::array<std::pair<char32_t, char32_t>, 8> pairs = {{{0x1CF50, 0x1CF00}, {0x1CF51, 0x1CF01},
                                                                     {0x1CF52, 0x1CF02}, {0x1CF55, 0x1CF05},
                                                                     {0x1CF60, 0x1CF10}, {0x1CF65, 0x1CF15},
                                                                     {0x1CF70, 0x1CF20}, {0x1CF80, 0x1CF30}}};
        std::string out;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            out += utf8({pairs[i].first, pairs[i].second}, "");
            if (i + 1 < pairs.size())
                out += "  ";
        }
        return out;
    }();
    return text;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
// substr shortens the count to what is there, so a text shorter than the part compares unequal.
bool startsWith(std::string_view text, std::string_view part) { return text.substr(0, part.size()) == part; }

bool containsNoCase(std::string_view text, std::string_view part)
{
    if (part.size() > text.size())
        return false;
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
        if (Text::equalsIgnoringAsciiCase(text.substr(at, part.size()), part))
            return true;
    return false;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // An empty search text matches at every position and the loop would not end. The prefixes
    // passed in come from the context and may be empty.
    if (from.empty())
        return;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void removeAll(std::string& text, std::string_view part) { replaceAll(text, part, ""); }

// Axis lists appear in font file names as "[wght]", either plain or percent-encoded with a capital
// or small hex digit.
bool hasAxisBrackets(std::string_view text)
{
    return contains(text, "[") || contains(text, "%5B") || contains(text, "%5b");
}

// A string key: absent gives `fallback`; another type is malformed.
std::string stringKey(const json& object, const char* key, std::string fallback = {})
{
    const auto it = object.find(key);
    // A JSON null counts as absent too, so it does not make the entry malformed.
    if (it == object.end() || it->is_null())
        return fallback;
    if (!it->is_string())
        throw MalformedEntry();
    return it->get<std::string>();
}

// stringKey for a document read once: the string moves out of it.
std::string takeString(json& object, const char* key, std::string fallback = {})
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    if (!it->is_string())
        throw MalformedEntry();
    // The document's own string is left moved-from, so a key taken here must not be read again
    // afterwards.
    return std::move(it->get_ref<std::string&>());
}

// A string key taken only when it is a string.
std::optional<std::string> takeOptionalString(json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return std::move(it->get_ref<std::string&>());
}

// A string key read only when it is a string, as text inside the document.
std::string_view stringView(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    // The view points into the document and lasts as long as that string is neither moved out nor
    // changed.
    return it->get_ref<const std::string&>();
}

// A string key read only when it is a string.
std::optional<std::string> optionalString(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// Estimates a glyph count from the lower-cased name `n` and category `c`. Name rules come first;
// otherwise the scripts are added up from a base of 250: latin, latin-ext and cyrillic give 250 +
// 0 + 150 + 250 = 650. "noto sans" must match exactly, so "noto sans arabic" goes on to the later
// rules.
int glyphEstimate(const std::string& n, const std::string& c, const std::vector<std::string>& scripts)
{
    if (startsWith(n, "noto sans sc") || startsWith(n, "noto serif sc"))
        return 44666;
    if (startsWith(n, "noto sans tc") || startsWith(n, "noto serif tc") || startsWith(n, "noto sans hk")
        || startsWith(n, "noto serif hk"))
        return 31200;
    if (startsWith(n, "noto sans jp") || startsWith(n, "noto serif jp"))
        return 23058;
    if (startsWith(n, "noto sans kr") || startsWith(n, "noto serif kr"))
        return 18500;
    if (contains(n, "cjk"))
        return 44000;
    if (n == "noto sans" || n == "noto serif")
        return 3700;
    if (contains(n, "symbols") || contains(n, "math"))
        return 4200;
    if (contains(n, "emoji"))
        return 3600;
    // Latin adds nothing because the base covers it; a script missing from this table adds 100.
    static const std::map<std::string, int, std::less<>> extra = {
        {"latin-ext", 150}, {"vietnamese", 120}, {"cyrillic", 250}, {"cyrillic-ext", 150}, {"greek", 150},
        {"greek-ext", 100}, {"arabic", 350}, {"hebrew", 120}, {"devanagari", 400}, {"thai", 150},
        {"bengali", 300}, {"tamil", 300}, {"telugu", 300}, {"kannada", 300}, {"malayalam", 300},
        {"gujarati", 300}, {"gurmukhi", 300}, {"sinhala", 300}, {"latin", 0}};
    int sum = 250;
    // East Asian scripts set flags instead of adding to the sum, since one of them outweighs the
    // rest. Chinese goes before Japanese and Japanese before Korean, so a display family listing
    // Chinese and Japanese gets 8500.
    bool chinese = false, japanese = false, korean = false;
    for (const std::string& entry : scripts) {
        const std::string s = Text::lowerAscii(entry);
        if (contains(s, "chinese") || s == "cjk")
            chinese = true;
        else if (s == "japanese")
            japanese = true;
        else if (s == "korean")
            korean = true;
        else if (const auto it = extra.find(s); it != extra.end())
            sum += it->second;
        else
            sum += 100;
    }
    const bool displayOrHand = contains(c, "display") || contains(c, "hand");
    if (chinese)
        return displayOrHand || contains(c, "decorative") ? 8500 : 20500;
    if (japanese)
        return displayOrHand ? 4500 : 13500;
    if (korean)
        return displayOrHand ? 3500 : 12200;
    return sum;
}

// One category test: a lower-cased category containing `part` gives the row this category name and
// classification number.
struct CategoryRule {
    const char* part;
    const char* category;
    int classification;
};

std::string variableUrlFromEntry(const std::string& name, const VariableFamily& entry, const GoogleCatalogContext& ctx)
{
    const auto squeeze = [](std::string text) {
        text.erase(std::remove_if(text.begin(), text.end(), [](char ch) { return ch == ' ' || ch == '-' || ch == '_'; }),
                   text.end());
        return text;
    };
    std::vector<std::string> tags = entry.tags;
    // An entry without tags is taken to have the weight axis alone.
    if (tags.empty())
        tags.push_back("wght");
    // Sorted so that the file name does not depend on the order in which the axes were listed.
    std::sort(tags.begin(), tags.end());
    std::string joined;
    for (std::size_t i = 0; i < tags.size(); ++i)
        joined += (i ? "%2C" : "") + tags[i];
    return "https://" + ctx.rawPrefix + "ofl/" + squeeze(Text::lowerAscii(name)) + "/" + squeeze(name) + "%5B" + joined
         + "%5D.ttf";
}

// Builds rows for one reading of a catalogue. It keeps references to the variable families and the
// context, so both must outlive it.
class RowBuilder {
public:
    RowBuilder(const VariableFamilies& variable, const GoogleCatalogContext& ctx) : m_variable(variable), m_ctx(ctx) {}

    // An address from the document: moved onto the configured hosts, and
    // dropped when it is not a fetchable remote address.
    std::string address(std::string url) const
    {
        if (url.empty())
            return url;
        // Rebasing comes before the permission check, because the check has to judge the address
        // that will be fetched.
        if (m_ctx.rebase)
            url = m_ctx.rebase(url);
        if (m_ctx.isAllowedUrl && !m_ctx.isAllowedUrl(url))
            return {};
        return url;
    }

    // Builds one row and empties the entry's strings as it goes, so an object can be built once.
    // An entry without a family name gives nullopt and is passed over by the caller; a key of the
    // wrong type throws MalformedEntry, which ends the reading. Steps that peek at the variants
    // must come before the styles loop, which moves their strings out.
    std::optional<GoogleFamilyEntry> build(json& object, int nextId) const
    {
        if (!object.is_object())
            throw MalformedEntry();
        GoogleFamilyEntry row;
        row.family = trimmed(takeString(object, "family"));
        if (row.family.empty())
            return std::nullopt;
        row.fontId = nextId;
        const std::string n = Text::lowerAscii(row.family);
        const std::string rawCategory = takeString(object, "category", "Sans Serif");
        const std::string c = Text::lowerAscii(rawCategory);
        row.category = rawCategory;

        const auto variants = object.find("variants");
        const bool hasVariantArray = variants != object.end() && variants->is_array();
        if (hasVariantArray) {
            // The array's length wins over a variantCount key. The cap of 1,048,576 keeps the size
            // within an int.
            row.styleCount = int(std::min<std::size_t>(variants->size(), 1u << 20));
        } else if (const auto count = object.find("variantCount"); count != object.end() && !count->is_null()) {
            if (!count->is_number_integer())
                throw MalformedEntry();
            const auto v = count->get<long long>();
            row.styleCount = int(std::clamp<long long>(v, -1000000, 1000000));
        }
        if (auto v = takeOptionalString(object, "version"))
            row.version = std::move(*v);
        if (auto v = takeOptionalString(object, "lastModified"))
            row.lastModified = std::move(*v);
        // Three cases: a missing key leaves the row's default script, a filled one is taken over,
        // and an empty one asks the detector for the family name, with "latin" when it has no
        // answer.
        if (auto p = takeOptionalString(object, "primaryScript")) {
            if (!p->empty()) {
                row.primaryScript = std::move(*p);
            } else {
                const std::string detected = m_ctx.detectScript ? m_ctx.detectScript(row.family) : std::string();
                row.primaryScript = detected.empty() ? "latin" : detected;
            }
        }
        if (const auto subsets = object.find("subsets"); subsets != object.end() && subsets->is_array())
            for (json& s : *subsets)
                if (s.is_string())
                    row.scripts.push_back(std::move(s.get_ref<std::string&>()));

        // Glyph count: only a whole number in the document counts.
        if (const auto g = object.find("glyphCount"); g != object.end() && g->is_number_integer())
            row.glyphCount = int(std::clamp<long long>(g->get<long long>(), 0, 1 << 24));
        else
            row.glyphCount = glyphEstimate(n, c, row.scripts);

        // Sample texts.
        const std::string_view sample = stringView(object, "sampleText");
        // The icon sample needs a "material" name together with the symbol script or one of two
        // categories. rawCategory keeps the document's spelling, so "monospace" in small letters
        // does not match.
        if (contains(n, "material")
            && (row.primaryScript == "symbol" || rawCategory == "Monospace" || rawCategory == "Icon"))
            row.nativeSampleText = iconSampleText();
        else if (contains(n, "znamenny") || row.primaryScript == "znamenny")
            row.nativeSampleText = znamennySampleText();
        else
            row.nativeSampleText = !sample.empty() ? std::string(sample) : sampleTextForScript(row.primaryScript);
        // The preview text is set for icon-like families and for scripts outside Latin, Cyrillic
        // and Greek. For those three it keeps its default, so a script of "thai" gets the Thai
        // sample while "greek" gets none.
        if (n == "linefont" || n == "wavefont" || row.primaryScript == "symbol" || contains(n, "material")) {
            row.previewText = row.nativeSampleText;
        } else if (row.primaryScript != "latin" && row.primaryScript != "latin_ext" && row.primaryScript != "cyrillic"
                   && row.primaryScript != "greek") {
            row.previewText = row.nativeSampleText;
        }

        // Variable.
        const std::string downloadUrl = address(takeString(object, "downloadUrl"));
        const std::string upstreamUrl = address(takeString(object, "upstreamUrl"));
        const VariableFamily* variableEntry = m_variable.find(n);
        // The family's own addresses are tested after filtering, so one that was dropped is empty
        // and says nothing about axes.
        bool variableByUrl = hasAxisBrackets(downloadUrl) || hasAxisBrackets(upstreamUrl);
        // The variants are looked at through views here, leaving their strings in place for the
        // styles loop below.
        if (hasVariantArray)
            for (const json& v : *variants)
                if (v.is_object())
                    variableByUrl = variableByUrl || hasAxisBrackets(stringView(v, "upstreamUrl"))
                                 || hasAxisBrackets(stringView(v, "url"));
        row.isVariable = variableEntry || variableByUrl;
        std::string variableUrl;
        // Order of choice: the entry's download address, its upstream address, the variable list's
        // address, and last one composed from name and axes. When the chosen one is dropped by the
        // address check, variableUrl stays empty and the styles keep their own addresses.
        if (row.isVariable) {
            if (!downloadUrl.empty())
                variableUrl = downloadUrl;
            else if (!upstreamUrl.empty())
                variableUrl = upstreamUrl;
            else if (variableEntry)
                variableUrl = !variableEntry->downloadUrl.empty() ? address(variableEntry->downloadUrl)
                                                                  : address(variableUrlFromEntry(row.family, *variableEntry, m_ctx));
        }

        // Category.
        static const std::array<CategoryRule, 6> rules = {{{"mono", "Monospace", 5}, {"hand", "Handwritten", 6},
                                                           {"display", "Decorative", 7}, {"slab", "Slab Serif", 2},
                                                           {"sans", "Sans-Serif", 1}, {"serif", "Serif", 0}}};
        // The first match wins, so the order of the rules matters. "sans-serif" contains both
        // "sans" and "serif" and must meet "sans" first; "slab serif" is likewise caught by
        // "slab". With no match the row keeps the document's category text.
        for (const CategoryRule& rule : rules) {
            if (contains(c, rule.part)) {
                row.category = rule.category;
                row.classification = rule.classification;
                row.isMonospace = rule.classification == 5;
                break;
            }
        }

        // Colour.
        bool isColorKey = false;
        if (const auto it = object.find("isColor"); it != object.end() && !it->is_null()) {
            if (!it->is_boolean())
                throw MalformedEntry();
            isColorKey = it->get<bool>();
        }
        // A colour font is recognised by its name, by the isColor key or by a category that is
        // exactly "color".
        row.isColor = namesColourFont(n, {}) || isColorKey || c == "color";
        if (row.isColor)
            row.format = "COLOR";
        if (contains(n, "emoji"))
            row.casing = "none";

        // Styles.
        if (hasVariantArray) {
            row.styles.reserve(variants->size());
            for (json& v : *variants) {
                // One variant that is not an object discards this family's row and ends the
                // reading of the document.
                if (!v.is_object())
                    throw MalformedEntry();
                GoogleStyleEntry style;
                style.styleName = takeString(v, "name", "Regular");
                const std::string url = address(takeString(v, "url"));
                std::string upstream = address(takeString(v, "upstreamUrl"));
                std::string fallback = address(takeString(v, "fallbackUrl"));
                // Missing addresses fall back to the variant's plain `url`, so a variant that
                // gives just that one still has both a primary and a second address.
                if (upstream.empty())
                    upstream = url;
                if (fallback.empty())
                    fallback = url;
                // Repository files are fetched from the raw-file host first.
                replaceAll(upstream, m_ctx.cdnPrefix, m_ctx.rawPrefix);
                replaceAll(fallback, m_ctx.cdnPrefix, m_ctx.rawPrefix);
                // A static style tries its upstream file and keeps the fallback as its remote
                // address. A variable family skips this and points its styles at the shared
                // variable file.
                if (!row.isVariable || variableUrl.empty()) {
                    style.filePath = upstream;
                    style.remoteUrl = fallback.empty() ? upstream : fallback;
                } else {
                    std::string own = variableUrl;
                    // An upright style must not load the italic file: "Foo-Italic%5Bwght%5D.ttf"
                    // becomes "Foo%5Bwght%5D.ttf". Italic and oblique styles use the address as it
                    // stands.
                    if (!containsNoCase(style.styleName, "italic") && !containsNoCase(style.styleName, "oblique")) {
                        removeAll(own, "-Italic");
                        removeAll(own, "-italic");
                    }
                    style.filePath = own;
                    style.remoteUrl = own;
                }
                row.styles.push_back(std::move(style));
            }
        }

        // Representative style.
        const GoogleStyleEntry* chosen = nullptr;
        // `chosen` points into row.styles. The vector must not grow or be reordered from here on,
        // because the pointer is read again after the local copies are filled in.
        if (!row.styles.empty()) {
            for (const auto& s : row.styles)
                if (Text::equalsIgnoringAsciiCase(s.styleName, "regular")) {
                    chosen = &s;
                    break;
                }
            // Without a Regular, the first style that is neither italic, thin nor extralight
            // stands for the family: Thin, Light, Bold gives Light. If none qualifies, or there is
            // a single style, the first one is used.
            if (!chosen && row.styles.size() >= 2)
                for (const auto& s : row.styles)
                    if (!containsNoCase(s.styleName, "italic") && !containsNoCase(s.styleName, "thin")
                        && !containsNoCase(s.styleName, "extralight")) {
                        chosen = &s;
                        break;
                    }
            if (!chosen)
                chosen = &row.styles.front();
            row.subfamily = chosen->styleName;
            row.filePath = chosen->filePath;
            row.remoteUrl = chosen->remoteUrl;
        }
        if (m_ctx.localCopy) {
            for (auto& s : row.styles) {
                // The lookup needs the remote addresses, so it runs before filePath is overwritten
                // with the local path. remoteUrl stays as it was, and the style can still be
                // traced to its source.
                s.localPath = m_ctx.localCopy(s.filePath, s.remoteUrl, row.family, s.styleName);
                if (!s.localPath.empty()) {
                    s.isDownloaded = true;
                    s.filePath = s.localPath;
                }
            }
            // The row is its representative style, so that style's copy is
            // the row's.
            row.localPath = chosen ? chosen->localPath
                                   : m_ctx.localCopy(row.filePath, row.remoteUrl, row.family, row.subfamily);
            if (!row.localPath.empty()) {
                row.isDownloaded = true;
                row.filePath = row.localPath;
            }
        }
        return row;
    }

private:
    const VariableFamilies& m_variable;
    const GoogleCatalogContext& m_ctx;
};

// The families of the root: an array's elements, or an object's values in
// key order.
std::vector<const json*> families(const json& root)
{
    std::vector<const json*> out;
    if (root.is_array() || root.is_object())
        for (const json& element : root)
            out.push_back(&element);
    return out;
}

}  // namespace

// Strips the six ASCII whitespace characters at both ends; other Unicode spaces stay. Text made of
// whitespace alone gives an empty string, which the readers here treat as having no name.
std::string trimmed(std::string_view text)
{
    const auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && space(text[begin]))
        ++begin;
    while (end > begin && space(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// A binary search, so `entries` must be sorted by key, as parseVariableFamilies leaves it. The
// comparison is exact, and RowBuilder looks up the lower-cased family name. The pointer belongs to
// `entries` and ends with it.
const VariableFamily* VariableFamilies::find(const std::string& key) const
{
    const auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                     [](const auto& entry, const std::string& k) { return entry.first < k; });
    return it != entries.end() && it->first == key ? &it->second : nullptr;
}

// Reads the variable-font list by its object keys. Unreadable text or another root gives an empty
// list. A value that is not an object still gets an entry, so its key alone marks the family as
// variable.
VariableFamilies parseVariableFamilies(std::string_view text)
{
    VariableFamilies out;
    const auto doc = parseDocument(text);
    if (!doc || !doc->is_object())
        return out;
    for (const auto& [key, value] : doc->items()) {
        VariableFamily entry;
        if (value.is_object()) {
            entry.family = optionalString(value, "family").value_or("");
            entry.downloadUrl = optionalString(value, "downloadUrl").value_or("");
            // An axis without a readable tag counts as "wght", so the number of tags equals the
            // number of axes listed.
            if (const auto axes = value.find("axes"); axes != value.end() && axes->is_array())
                for (const json& axis : *axes)
                    entry.tags.push_back(axis.is_object() ? optionalString(axis, "tag").value_or("wght") : "wght");
        }
        out.entries.emplace_back(key, std::move(entry));
    }
    std::sort(out.entries.begin(), out.entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// Builds the rows in document order, from an array's elements or an object's values. `parsed`
// tells that the text was JSON and `complete` that the end was reached. A malformed entry stops
// the loop, and the rows built before it are returned with `complete` still false.
CatalogReadResult readGoogleCatalog(std::string_view text, const VariableFamilies& variable,
                                    const GoogleCatalogContext& context)
{
    CatalogReadResult result;
    // The rows take their strings out of the document, which is dropped
    // once they are built.
    auto doc = parseDocument(text);
    if (!doc)
        return result;
    result.parsed = true;
    const RowBuilder builder(variable, context);
    int nextId = 1;
    try {
        // A root such as a number or null is valid JSON without families: the result is complete
        // and has no rows.
        if (!doc->is_array() && !doc->is_object()) {
            result.complete = true;
            return result;
        }
        result.rows.reserve(doc->size());
        for (json& element : *doc) {
            auto row = builder.build(element, nextId);
            if (!row)
                continue;
            // Raised after a row was built, so skipped entries leave no gap: ids run 1, 2, 3 along
            // the returned rows.
            ++nextId;
            result.rows.push_back(std::move(*row));
        }
        result.complete = true;
    } catch (const MalformedEntry&) {
    } catch (const json::exception&) {
    }
    return result;
}

// Collects trimmed, lower-cased names and passes over entries without a usable one, so a single
// bad entry does not lose the rest. nullopt means the text was not JSON; an empty list means it
// held no names. Duplicates are kept.
std::optional<std::vector<std::string>> catalogFamilyNames(std::string_view text)
{
    const auto doc = parseDocument(text);
    if (!doc)
        return std::nullopt;
    std::vector<std::string> names;
    for (const json* element : families(*doc)) {
        if (!element->is_object())
            continue;
        const auto family = element->find("family");
        if (family == element->end() || !family->is_string())
            continue;
        std::string name = Text::lowerAscii(trimmed(family->get<std::string>()));
        if (!name.empty())
            names.push_back(std::move(name));
    }
    return names;
}

// Makes one task per well-formed array element. Unlike the row reader it accepts no object as
// root: that gives no tasks and `readable` false. A missing address stays empty, but a missing
// name makes the entry malformed. Both out-pointers may be null.
std::vector<CatalogDownloadTask> catalogDownloadTasks(std::string_view text, bool* readable, std::size_t* skipped)
{
    std::vector<CatalogDownloadTask> tasks;
    std::size_t malformed = 0;
    const auto doc = parseDocument(text);
    if (readable)
        *readable = doc && doc->is_array();
    if (doc && doc->is_array()) {
        // A malformed entry costs that family only, never the rest of the list.
        for (const json& element : *doc) {
            try {
                // Thrown to reach the handler below, so the different faults of an entry are
                // counted in one place.
                if (!element.is_object())
                    throw MalformedEntry();
                CatalogDownloadTask task;
                task.family = trimmed(stringKey(element, "family"));
                task.url = stringKey(element, "downloadUrl");
                task.alternateUrl = stringKey(element, "upstreamUrl");
                if (task.family.empty())
                    throw MalformedEntry();
                tasks.push_back(std::move(task));
            } catch (const MalformedEntry&) {
                ++malformed;
            } catch (const json::exception&) {
                ++malformed;
            }
        }
    }
    if (skipped)
        *skipped = malformed;
    return tasks;
}

namespace {

std::string_view withoutGuard(std::string_view text)
{
    // The service prefixes its JSON with a line that stops it being run as script.
    if (startsWith(text, ")]}'")) {
        // A guard line without a line end leaves empty text, which then fails to parse and is
        // reported as unreadable.
        const auto newline = text.find('\n');
        return newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    }
    return text;
}

// Returns a pointer into `doc`, so the parsed document must stay alive while the list is used.
const json* metadataList(const json& doc)
{
    if (!doc.is_object())
        return nullptr;
    const auto it = doc.find("familyMetadataList");
    return it != doc.end() && it->is_array() ? &*it : nullptr;
}

}  // namespace

// Counts the raw list, including entries that catalogFromMetadata would skip for having no name.
// nullopt stands for text without a readable list, as distinct from a list of zero families.
std::optional<std::size_t> countMetadataFamilies(std::string_view text)
{
    const auto doc = parseDocument(withoutGuard(text));
    if (!doc)
        return std::nullopt;
    const json* list = metadataList(*doc);
    if (!list)
        return std::nullopt;
    return list->size();
}

// Produces a catalogue document as JSON text from the service's metadata. A family the current
// catalogue knows is copied from there with a new date; the others get file addresses composed
// under `cdnRoot`, which must end in a slash because "ofl/" is appended directly. Families missing
// from the metadata drop out. nullopt means the metadata was unreadable or had no family list.
std::optional<std::string> catalogFromMetadata(std::string_view metadata, std::string_view currentCatalog,
                                               const std::string& cdnRoot)
{
    const auto doc = parseDocument(withoutGuard(metadata));
    if (!doc)
        return std::nullopt;
    const json* list = metadataList(*doc);
    if (!list)
        return std::nullopt;

    // Keyed by trimmed, lower-cased name; emplace keeps the first of two entries with the same
    // key. If the current catalogue cannot be parsed the map stays empty, and the families are
    // composed from the metadata.
    std::map<std::string, json> known;
    if (const auto current = parseDocument(currentCatalog))
        for (const json* element : families(*current))
            if (element->is_object())
                if (const auto f = optionalString(*element, "family"))
                    known.emplace(Text::lowerAscii(trimmed(*f)), *element);

    // Accepts both the constant-like and the written spelling of a category. A text missing from
    // this table is passed through unchanged.
    static const std::map<std::string, std::string, std::less<>> categories = {
        {"SANS_SERIF", "Sans Serif"}, {"Sans Serif", "Sans Serif"}, {"SERIF", "Serif"}, {"DISPLAY", "Display"},
        {"HANDWRITING", "Handwriting"}, {"MONOSPACE", "Monospace"}};

    json out = json::array();
    for (const json& entry : *list) {
        if (!entry.is_object())
            continue;
        const std::string family = trimmed(optionalString(entry, "family").value_or(""));
        if (family.empty())
            continue;
        const std::string key = Text::lowerAscii(family);
        if (const auto it = known.find(key); it != known.end()) {
            // The known entry stays whole, addresses and variants included; a lastModified string
            // in the metadata replaces its date.
            json kept = it->second;
            if (const auto v = optionalString(entry, "lastModified"))
                kept["lastModified"] = *v;
            out.push_back(std::move(kept));
            continue;
        }
        // The file stem loses its spaces and keeps its letter case, while the directory is
        // lower-cased and also loses hyphens and underscores: "Noto Sans JP" gives NotoSansJP in
        // notosansjp.
        std::string stem;
        for (char ch : family)
            if (ch != ' ')
                stem += ch;
        std::string dir;
        for (char ch : Text::lowerAscii(family))
            if (ch != ' ' && ch != '-' && ch != '_')
                dir += ch;
        const std::string base = cdnRoot + "ofl/" + dir + "/";

        std::vector<std::string> tags;
        // The "ital" axis is left out of the tags, because italics are addressed below as a file
        // of their own.
        if (const auto axes = entry.find("axes"); axes != entry.end() && axes->is_array())
            for (const json& axis : *axes)
                if (axis.is_object())
                    if (const auto tag = optionalString(axis, "tag"); tag && *tag != "ital" && !tag->empty())
                        tags.push_back(*tag);
        std::sort(tags.begin(), tags.end());
        std::string variableUrl;
        // Any remaining axis makes the family variable. Tags opsz and wght give
        // "Stem[opsz,wght].ttf", with plain brackets that hasAxisBrackets recognises when the
        // catalogue is read back.
        if (!tags.empty()) {
            variableUrl = base + stem + "[";
            for (std::size_t i = 0; i < tags.size(); ++i)
                variableUrl += (i ? "," : "") + tags[i];
            variableUrl += "].ttf";
        }

        json variants = json::array();
        if (const auto fonts = entry.find("fonts"); fonts != entry.end() && fonts->is_object()) {
            for (const auto& [code, unused] : fonts->items()) {
                // A trailing "i" marks an italic: "700i" splits into "700" and gives "Bold
                // Italic", while "400i" becomes plain "Italic". A code whose weight is not on the
                // named scale is skipped.
                const bool italic = !code.empty() && code.back() == 'i';
                const std::string weight = italic ? code.substr(0, code.size() - 1) : code;
                const auto named = namedWeight(weight);
                if (!named)
                    continue;
                std::string name(*named);
                if (italic)
                    name = name == "Regular" ? "Italic" : name + " Italic";
                std::string url;
                if (!variableUrl.empty()) {
                    url = variableUrl;
                    // Goes in at the first bracket, giving "Stem-Italic[wght].ttf". This relies on
                    // no bracket occurring earlier in the address.
                    if (italic)
                        url.replace(url.find('['), 1, "-Italic[");
                } else {
                    // Static files carry the style name without spaces: "Bold Italic" gives
                    // "Stem-BoldItalic.ttf".
                    std::string file = name;
                    file.erase(std::remove(file.begin(), file.end(), ' '), file.end());
                    url = base + stem + "-" + file + ".ttf";
                }
                variants.push_back({{"name", name}, {"url", url}, {"upstreamUrl", url}});
            }
        }
        const std::string categoryText = optionalString(entry, "category").value_or("Sans Serif");
        const auto category = categories.find(categoryText);
        json subsets = json::array();
        // The "menu" subset is dropped, as are values that are not strings, so neither reaches the
        // row's scripts.
        if (const auto s = entry.find("subsets"); s != entry.end() && s->is_array())
            for (const json& subset : *s)
                if (subset.is_string() && subset.get<std::string>() != "menu")
                    subsets.push_back(subset);
        // The JSON object hands out its codes in sorted order, so the first variant is the
        // lightest: codes 400, 400i and 700 give the Regular file as a static family's download
        // address. Without variants it is empty.
        const std::string first = variants.empty() ? std::string() : variants[0]["url"].get<std::string>();
        out.push_back({{"family", family},
                       {"category", category != categories.end() ? category->second : categoryText},
                       {"variantCount", variants.size()},
                       {"variants", variants},
                       {"lastModified", optionalString(entry, "lastModified").value_or("")},
                       {"subsets", subsets},
                       {"downloadUrl", variableUrl.empty() ? first : variableUrl},
                       {"upstreamUrl", variableUrl.empty() ? first : variableUrl},
                       {"isVariable", !variableUrl.empty()}});
    }
    return out.dump();
}

}  // namespace Kernova::Google
