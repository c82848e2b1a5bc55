/*
 * Works out the built-in tags of catalogued fonts and stores them in the database. A run reads the
 * catalogue summary, gathers path keys under each tag from name words, stored properties and
 * measured glyph advances, and can add Google rows parsed beforehand from JSON. Local and Google
 * families share the same name rules. Database writes start only after all keys are gathered, so
 * an early return leaves the stored tags alone. Word tests are case-sensitive and expect names
 * already lower-cased.
 */
#include "catalog/organisation/AutoTagger.h"

#include "fontfile/FreeTypeFaceFile.h"
#include "catalog/filter/FamilyNameRules.h"
#include "fontfile/ColourFontNames.h"
#include "fontfile/FaceKey.h"
#include "db/FontDatabase.h"
#include "platform/AsciiText.h"
#include "platform/Logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <map>
#include <unordered_set>

namespace {

using Kernova::Text::lowerAscii;

// ASCII only and independent of the locale. A byte of a non-ASCII UTF-8 character is not
// alphanumeric here, so it counts as a word boundary.
bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool anyWord(const std::string& text, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (containsWholeWord(text, w))
            return true;
    return false;
}

using Words = std::initializer_list<const char*>;

// The words of a family name (whole words) behind each tag; local and
// Google families are tagged by the same lists.
const Words kSansWords = {"sans", "grotesk", "grotesque"};
const Words kScriptWords = {"script", "calligraphy", "handwriting", "handwritten", "cursive", "signature"};
const Words kDisplayWords = {"display", "decorative", "poster"};
// A phrase such as "old english" works as an entry, because containsWholeWord checks only the
// characters around the whole match.
const Words kBlackletterWords = {"blackletter", "fraktur", "rotunda", "schwabacher", "old english"};
// Plurals need their own entries: "icon" is not a whole word in "icons".
const Words kSymbolWords = {"symbol", "symbols", "dingbat", "dingbats", "icon", "icons", "emoji", "emojis",
                            "wingdings", "webdings"};
const Words kCondensedWords = {"condensed", "narrow", "compressed"};

// What a Google family's category says besides its classification.
struct CategorySays {
    // Local fonts pass an empty value, so with all flags false only their name and class decide.
    bool sans = false;
    bool serif = false;
    bool slab = false;
    bool script = false;
    bool display = false;
};

// Monospaced by class, record or name; never a Monotype family, whatever
// its record says.
bool monospaced(const std::string& f, int c, bool recordSaysMono)
{
    return (c == 5 || recordSaysMono || containsWholeWord(f, "mono") || containsWholeWord(f, "monospace"))
           && !contains(f, "monotype");
}

// The capitals words the catalogue's case class reads (catalog/filter).
bool namesCapitals(const std::string& f)
{
    // Matches anywhere in the name, even inside a longer word, unlike the whole-word lists.
    for (const std::string_view w : capitalsWords())
        if (f.find(w) != std::string::npos)
            return true;
    return false;
}

// The tags a family's name and classification `c` give, the same for local
// and Google families.
template <typename Tag>
void addNameTags(const std::string& f, int c, const CategorySays& category, Tag&& tag)
{
    // The tests below are independent, so a family can earn several tags: "nova serif display" of
    // class 0 gets both tag-serif and tag-display.
    const auto word = [&](const char* w) { return containsWholeWord(f, w); };
    // "serif" in the name vetoes this tag unless "sans" stands there too, so "nova sans serif"
    // qualifies and "nova serif" does not, even with class 1.
    if ((c == 1 || category.sans || anyWord(f, kSansWords)) && (!word("serif") || word("sans")))
        tag("tag-sans-serif");
    // "sans" is sought as a substring here, so a joined name like "novasans" also blocks the tag.
    // Slab families are left to the next test: "nova slab" of class 0 gets only tag-slab-serif of
    // the two.
    if ((c == 0 || category.serif || word("serif")) && !contains(f, "sans") && !word("slab") && c != 2)
        tag("tag-serif");
    if (c == 2 || category.slab || word("slab") || word("clarendon"))
        tag("tag-slab-serif");
    // The word "sans" overrules even a script class or category, unless the name also says
    // "script".
    if ((c == 3 || c == 6 || category.script || anyWord(f, kScriptWords)) && (!word("sans") || word("script")))
        tag("tag-script");
    if (c == 7 || category.display || anyWord(f, kDisplayWords))
        tag("tag-display");
    // "gothic" counts only when "sans" appears nowhere in the name; class 4 and the listed words
    // are not subject to that condition.
    if (c == 4 || anyWord(f, kBlackletterWords) || (word("gothic") && !contains(f, "sans")))
        tag("tag-blackletter");
    if (c == 8 || anyWord(f, kSymbolWords))
        tag("tag-symbol");
}

// The FreeType library of one run; a missing library only disables the
// measurement.
class FreeTypeLibrary {
public:
    FreeTypeLibrary()
    {
        // A null handle marks the failure: confirmsMonospace then returns the stored answer and
        // the destructor has nothing to release.
        if (FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
    }
    ~FreeTypeLibrary()
    {
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    // The object owns its handle; a copy would release the same library twice.
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    // Whether the catalogued font is monospaced: the advances of "i", "m"
    // and "W" decide when the file has all three; otherwise the stored
    // classification and flag do.
    bool confirmsMonospace(const std::string& path, bool storedSaysMono) const
    {
        if (!m_library || path.empty())
            return storedSaysMono;
        // The catalogued path can also name a face within the file, so it is split into the file
        // to open and the face index.
        const Kernova::FaceKeyParts key = Kernova::splitFaceKey(path);
        FT_Face face = Kernova::openFreeTypeFace(m_library, key.path, long(key.faceIndex));
        if (!face)
            return storedSaysMono;
        bool result = storedSaysMono;
        FT_Pos advances[3] = {0, 0, 0};
        bool allMapped = true;
        const char probes[3] = {'i', 'm', 'W'};
        for (int i = 0; i < 3 && allMapped; ++i) {
            const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(probes[i]));
            // Glyph 0 is FreeType's missing glyph. Unscaled loading gives advances in font units,
            // so they can be compared exactly without setting a size. One failed probe ends the
            // loop and leaves the stored answer standing.
            if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0)
                allMapped = false;
            else
                advances[i] = face->glyph->advance.x;
        }
        // Once all three are measured, the stored flag no longer counts: 600, 600, 600 is
        // monospaced, while 250, 850, 950 is not even if the record says so. Three zero advances
        // are not accepted.
        if (allMapped)
            result = advances[0] > 0 && advances[0] == advances[1] && advances[1] == advances[2];
        // Every path after a successful open reaches this line, so the face is released before the
        // library that owns it.
        FT_Done_Face(face);
        return result;
    }

private:
    FT_Library m_library = nullptr;
};

}  // namespace

const std::vector<BuiltInTag>& builtInTags()
{
    // runAutoTagging saves tags by walking this list, so a tag id it collects keys for must be
    // here too or those keys are never stored.
    static const std::vector<BuiltInTag> tags = {
        {"tag-sans-serif", "Sans Serif", "#f59e0b"}, {"tag-serif", "Serif", "#3b82f6"},
        {"tag-slab-serif", "Slab Serif", "#06b6d4"}, {"tag-script", "Script", "#8b5cf6"},
        {"tag-display", "Display", "#ec4899"},       {"tag-monospace", "Monospace", "#10b981"},
        {"tag-blackletter", "Blackletter", "#64748b"}, {"tag-symbol", "Symbol", "#71717a"},
        {"tag-variable", "Variable Font", "#ea580c"}, {"tag-color", "Color Font", "#0284c7"},
        {"tag-condensed", "Condensed", "#d97706"},   {"tag-all-caps", "All Caps", "#7c3aed"}};
    return tags;
}

const std::set<std::string>& builtInTagIds()
{
    // Derived from builtInTags on first use, so the ids follow that list without a second one to
    // maintain.
    static const std::set<std::string> ids = [] {
        std::set<std::string> out;
        for (const BuiltInTag& t : builtInTags())
            out.insert(t.id);
        return out;
    }();
    return ids;
}

bool containsWholeWord(const std::string& text, const std::string& word)
{
    // An empty word would be found at every position, so it is refused.
    if (text.empty() || word.empty())
        return false;
    // A rejected hit does not end the search. For "mono" in "monotone mono", the hit at 0 is
    // followed by "t" and fails, then the one at 9 succeeds.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool freeBefore = at == 0 || !isAlnum(text[at - 1]);
        const std::size_t end = at + word.size();
        const bool freeAfter = end >= text.size() || !isAlnum(text[end]);
        if (freeBefore && freeAfter)
            return true;
    }
    return false;
}

bool hasVariableAxisBrackets(const std::string& text)
{
    // Variable font files commonly carry their axes in brackets, as in "Name[wght].ttf"; in a URL
    // the bracket may be percent-encoded in either letter case.
    return contains(text, "[") || contains(text, "%5B") || contains(text, "%5b");
}

std::vector<AutoTagGoogleRow> googleRowsFromCatalog(const std::string& catalogJson,
                                                    const std::string& variableFamiliesJson)
{
    std::vector<AutoTagGoogleRow> rows;
    const QJsonDocument catalog = QJsonDocument::fromJson(QByteArray::fromStdString(catalogJson));
    if (!catalog.isArray())
        return rows;
    std::unordered_set<std::string> variableFamilies;
    // Only the object's keys are used. They are looked up by lower-cased family name, so they must
    // be lower case themselves; unreadable JSON simply gives no keys.
    for (const QString& key : QJsonDocument::fromJson(QByteArray::fromStdString(variableFamiliesJson)).object().keys())
        variableFamilies.insert(key.toStdString());

    for (const QJsonValue& element : catalog.array()) {
        const QJsonObject o = element.toObject();
        // An element that is not an object reads as an empty one, so it has no family and is
        // skipped.
        const std::string family = o.value("family").toString().trimmed().toStdString();
        if (family.empty())
            continue;
        AutoTagGoogleRow row;
        row.family = family;
        // A missing category becomes "Sans Serif" and so class 1; one that is present but empty
        // matches no class below.
        row.category = o.contains("category") ? o.value("category").toString().toStdString() : "Sans Serif";
        row.format = "TTF";
        const std::string f = lowerAscii(family);
        const QJsonArray variants = o.value("variants").toArray();
        row.isVariable = variableFamilies.count(f) ||
                         hasVariableAxisBrackets(o.value("downloadUrl").toString().toStdString()) ||
                         hasVariableAxisBrackets(o.value("upstreamUrl").toString().toStdString());
        // One variable variant makes the whole row variable. This pass must finish before the
        // styles are built, since each style copies the row's flag.
        for (const QJsonValue& v : variants) {
            const QJsonObject variant = v.toObject();
            if (hasVariableAxisBrackets(variant.value("upstreamUrl").toString().toStdString()) ||
                hasVariableAxisBrackets(variant.value("url").toString().toStdString()))
                row.isVariable = true;
        }
        const std::string k = lowerAscii(row.category);
        // The order matters because the tests are substrings: "slab serif" and "sans serif" both
        // contain "serif", so it is tried last. "sans serif" thus gives 1, not 0.
        if (contains(k, "mono")) {
            row.classification = 5;
            row.isMonospace = true;
        } else if (contains(k, "hand")) {
            row.classification = 6;
        } else if (contains(k, "display")) {
            row.classification = 7;
        } else if (contains(k, "slab")) {
            row.classification = 2;
        } else if (contains(k, "sans")) {
            row.classification = 1;
        } else if (contains(k, "serif")) {
            row.classification = 0;
        }
        row.isColor = Kernova::namesColourFont(f, {}) || o.value("isColor").toBool() || k == "color";
        // Set before the styles are built, so they take over this format as well.
        if (row.isColor)
            row.format = "COLOR";
        row.filePath = o.value("downloadUrl").toString().toStdString();
        for (const QJsonValue& v : variants) {
            const QJsonObject variant = v.toObject();
            AutoTagGoogleStyle style;
            style.styleName = variant.contains("name") ? variant.value("name").toString().toStdString() : "Regular";
            style.filePath = variant.value("url").toString().toStdString();
            style.remoteUrl = variant.value("upstreamUrl").toString().toStdString();
            // With both addresses equal, runAutoTagging makes just one key for the style.
            if (style.remoteUrl.empty())
                style.remoteUrl = style.filePath;
            style.isVariable = row.isVariable;
            style.isColor = row.isColor;
            style.format = row.format;
            row.styles.push_back(std::move(style));
        }
        // Without a download address of its own, the family is keyed by its first style.
        if (row.filePath.empty() && !row.styles.empty())
            row.filePath = row.styles.front().filePath;
        rows.push_back(std::move(row));
    }
    return rows;
}

AutoTagResult runAutoTagging(Kernova::FontDatabase& db, const std::vector<AutoTagGoogleRow>& googleRows,
                             bool includeGoogleFonts, AutoTagPathKey pathKey)
{
    AutoTagResult result;
    if (!db.isInitialized()) {
        logError("Auto-tagging: the catalogue database is not open; the previous tags stay");
        return result;
    }
    const int64_t expected = db.getCatalogFontCount();
    const std::vector<Kernova::DbFontRecord> records = db.getFastCatalogSummary(-1, 0);
    // Only a shortfall stops the run: with 1000 fonts expected, 640 records are refused, while
    // extra records are accepted.
    if (static_cast<int64_t>(records.size()) < expected) {
        // A read that failed part-way would look like fonts without tags and
        // wipe their automatic assignments.
        logError("Auto-tagging: the catalogue could not be read in full; the previous tags stay");
        return result;
    }

    std::map<std::string, std::vector<std::string>> keys;
    auto add = [&](const char* tag, const std::string& key) { keys[tag].push_back(key); };

    {
        // The enclosing block limits the library's life to the local fonts; Google rows are tagged
        // without opening files.
        FreeTypeLibrary freetype;
        for (const Kernova::DbFontRecord& r : records) {
            const std::string key = pathKey(r.filePath);
            // A font without a key cannot be assigned a tag, so it is left out entirely.
            if (key.empty())
                continue;
            const std::string f = lowerAscii(r.familyName);
            const std::string s = lowerAscii(r.styleName);
            const int c = r.classification;
            // Noted for each keyed local font, whether or not it earns a tag.
            result.pathFamilies.emplace_back(key, f);

            addNameTags(f, c, {}, [&](const char* tag) { add(tag, key); });
            // The cheap test comes first so that only candidates have their files opened. A name
            // alone is not enough: with "mono" in the name but no stored sign of it, a file that
            // can't be measured gets no tag.
            if (monospaced(f, c, r.isMonospace) && freetype.confirmsMonospace(r.filePath, c == 5 || r.isMonospace))
                add("tag-monospace", key);
            if (r.isVariable)
                add("tag-variable", key);
            if (Kernova::isColourFont(r.isColor, r.format, r.familyName, r.filePath))
                add("tag-color", key);
            // The style name can suffice: family "nova" with style "condensed bold" is tagged.
            if (r.propWidth == 0 || anyWord(f, kCondensedWords) || anyWord(s, kCondensedWords))
                add("tag-condensed", key);
            if (r.propCase == 1 || namesCapitals(f))
                add("tag-all-caps", key);
        }
    }

    if (includeGoogleFonts) {
        for (const AutoTagGoogleRow& row : googleRows) {
            // Holds the keys of the family's path and of its styles' local and remote paths. The
            // family path may repeat a style's; such repeats drop out of the tag lists before
            // saving.
            std::vector<std::string> rowKeys;
            auto keyOf = [&](const std::string& path) {
                const std::string k = path.empty() ? std::string() : pathKey(path);
                if (!k.empty())
                    rowKeys.push_back(k);
            };
            keyOf(row.filePath);
            for (const AutoTagGoogleStyle& st : row.styles) {
                keyOf(st.filePath);
                if (st.remoteUrl != st.filePath)
                    keyOf(st.remoteUrl);
            }
            const std::string f = lowerAscii(row.family);
            const std::string k = lowerAscii(row.category);
            const int c = row.classification;
            bool matchedAny = false;
            // A tag goes to all keys of the family, so one variable style marks the other styles
            // too, whereas local fonts are tagged record by record.
            auto tagRow = [&](const char* tag) {
                matchedAny = true;
                for (const std::string& key : rowKeys)
                    add(tag, key);
            };
            auto anyStyle = [&](auto test) { return std::any_of(row.styles.begin(), row.styles.end(), test); };

            CategorySays category;
            // Matches the hyphenated spelling exactly. The default category "Sans Serif" fails
            // here but still gets its tag through class 1.
            category.sans = k == "sans-serif";
            category.serif = k == "serif";
            category.slab = contains(k, "slab");
            category.script = k == "handwriting";
            category.display = k == "display";
            addNameTags(f, c, category, tagRow);
            if (monospaced(f, c, row.isMonospace || k == "monospace"))
                tagRow("tag-monospace");
            if (row.isVariable || anyStyle([](const AutoTagGoogleStyle& st) { return st.isVariable; }))
                tagRow("tag-variable");
            if (row.isColor || row.format == "SVG" || k == "color" ||
                anyStyle([](const AutoTagGoogleStyle& st) { return st.isColor || st.format == "SVG"; }))
                tagRow("tag-color");
            if (row.propWidth == 0 || anyWord(f, kCondensedWords) ||
                anyStyle([](const AutoTagGoogleStyle& st) {
                    return st.propWidth == 0 || anyWord(lowerAscii(st.styleName), kCondensedWords);
                }))
                tagRow("tag-condensed");
            if (row.propCase == 1 || namesCapitals(f))
                tagRow("tag-all-caps");
            // Unlike local fonts, a Google family that earned no tag is not noted.
            if (matchedAny)
                for (const std::string& key : rowKeys)
                    result.pathFamilies.emplace_back(key, f);
        }
    }

    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (const BuiltInTag& tag : builtInTags()) {
        // Indexing creates an empty list for a tag no font earned, so that tag is still saved and
        // its assignment still runs, with no keys.
        std::vector<std::string>& list = keys[tag.id];
        // std::unique removes only neighbouring repeats, hence the sort: b, a, b becomes a, b.
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        Kernova::TagRecord record;
        record.id = tag.id;
        record.name = tag.name;
        record.color = tag.color;
        record.icon = "tag";
        record.createdAt = now;
        if (db.saveTag(record))
            ++result.tagsCount;
        // Counts assignments rather than fonts: a key listed under three tags adds three.
        if (db.batchAssignFontTags(tag.id, list, true, false))
            result.fontsCount += static_cast<int>(list.size());
    }
    // Set only here, so a result from the early returns never reports a completed run through this
    // line.
    result.completed = true;
    return result;
}
