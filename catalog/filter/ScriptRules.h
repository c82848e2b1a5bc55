#pragma once

#include <QString>

#include <initializer_list>

struct FontItem;

// Script ids are lower-case words joined by underscores ("latin",
// "tai_le"), as the font parser stores them.

// The canonical script id of a filter text such as "Latin Extended" or
// "Myanmar (Burmese)"; empty when no script filter applies ("", "all",
// "any", "All Scripts & Languages"). A text that names no known script comes
// back trimmed and lower-cased.
QString normalizeScriptName(const QString& text);

// True when `token` stands in `name` as a word of its own, separated by a
// blank or a hyphen on at least one side; a name equal to the token alone
// does not count. Both are compared exactly (callers pass lower case).
bool containsNameToken(const QString& name, const QString& token);

// A primary script guessed from a family name alone; "latin" when the name
// says nothing.
QString detectScriptFromFamilyName(const QString& familyName);

// Whether a catalogue row held in memory passes the script filter with the
// normalised id `script` (empty passes every row).
bool matchesScriptFilter(const FontItem& row, const QString& script);

// A writing system that many families claim a few letters of: a family is
// shown under it only when made for it. The filter in memory
// (matchesScriptFilter) and the database condition of the script filter
// both read these rules.
struct LimitedScriptRule {
    const char* id;
    // Glyphs a family whose primary script this is must have (a Google
    // family not yet downloaded passes without them).
    int threshold;
    // Whether "Roboto Flex" is one of the common families left out.
    bool withRobotoFlex;
    // Primary scripts whose families are never shown under this one.
    std::initializer_list<const char*> excludedPrimaries;
    // Families never shown under this one: exact names, and name beginnings
    // (letter case ignored).
    std::initializer_list<const char*> excludedFamilies;
    std::initializer_list<const char*> excludedPrefixes;
    // A family that lists the script but has another primary one must name
    // one of these words in its family name or path (empty: the id itself).
    std::initializer_list<const char*> nameWords;
    // ... or have this many glyphs (0: no such way).
    int listedGlyphs;
};

// The rule of a script id; null for the scripts without one.
const LimitedScriptRule* limitedScriptRule(const QString& id);

// Families that ship with most systems and claim many scripts without
// being made for them.
std::initializer_list<const char*> commonFamilies(bool withRobotoFlex);
