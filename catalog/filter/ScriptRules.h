#pragma once

#include <QString>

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
