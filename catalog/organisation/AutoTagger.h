#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kernova {
class FontDatabase;
}

// One of the twelve tags the automatic tagger assigns.
struct BuiltInTag {
    const char* id;
    const char* name;
    const char* color;
};

// The twelve built-in tags, in the order a run processes them.
const std::vector<BuiltInTag>& builtInTags();
// Their ids; everything else is a user tag.
const std::set<std::string>& builtInTagIds();

// True when `word` occurs in `text` with no ASCII letter or digit right
// before or after it.
bool containsWholeWord(const std::string& text, const std::string& word);
// True for the axis suffix of a variable font's file name ("Family[wght]"),
// raw or percent-encoded.
bool hasVariableAxisBrackets(const std::string& text);

// A Google Fonts catalogue row as the tagger reads it.
struct AutoTagGoogleStyle {
    std::string styleName;
    std::string filePath;
    std::string remoteUrl;
    std::string format;
    bool isVariable = false;
    bool isColor = false;
    int32_t propWidth = 1;
};

struct AutoTagGoogleRow {
    std::string family;
    std::string category;
    int32_t classification = -1;
    bool isMonospace = false;
    bool isVariable = false;
    bool isColor = false;
    std::string format;
    int32_t propWidth = 1;
    int32_t propCase = 0;
    std::string filePath;
    std::vector<AutoTagGoogleStyle> styles;
};

// Rows of a Google Fonts catalogue file (a JSON array of families) with the
// variable families named by the keys of a JSON object; bytes that do not
// parse give no rows (or no variable families).
std::vector<AutoTagGoogleRow> googleRowsFromCatalog(const std::string& catalogJson,
                                                    const std::string& variableFamiliesJson);

struct AutoTagResult {
    bool completed = false;  // false: the catalogue could not be read, nothing was written
    int tagsCount = 0;       // built-in tags written
    int fontsCount = 0;      // (tag, path) assignments written
    std::vector<std::pair<std::string, std::string>> pathFamilies;  // path key, lower-case family
};

// Path key of the tag maps (the catalogue model's key).
using AutoTagPathKey = std::string (*)(const std::string& path);

// One run: tags every catalogued font (and the Google rows when given),
// confirming monospace candidates by measuring "i", "m" and "W" with
// FreeType, then replaces the automatic assignments of each built-in tag in
// one transaction per tag. Manual assignments are never touched. When the
// catalogue cannot be read the run writes nothing, so the previous tags stay.
AutoTagResult runAutoTagging(Kernova::FontDatabase& db, const std::vector<AutoTagGoogleRow>& googleRows,
                             bool includeGoogleFonts, AutoTagPathKey pathKey);
