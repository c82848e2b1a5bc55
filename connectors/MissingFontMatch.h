#pragma once

#include "db/FontDatabaseRecords.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a font that a design application misses is matched against the
// library: the name helpers, the cleaning of the reported names and the
// scoring of the database's candidates. Names are UTF-8 byte strings; the
// character tests are ASCII only, so every byte of a non-ASCII character is
// neither a letter nor white space.
namespace Kernova::Connectors {

// Every byte that is not white space, lower-cased.
std::string compactFontName(std::string_view name);
// Only the ASCII letters and digits, lower-cased.
std::string alnumFontName(std::string_view name);
// Whether any byte is neither a letter or digit nor white space.
bool hasSymbolChars(std::string_view text);
// The name without ' ', '-' and '_'.
std::string stripNameSeparators(std::string_view name);
// Empty, or "regular", "normal", "book", "plain", "standard", "roman".
bool isRegularStyleName(std::string_view style);
// The shorter name (more than 3 bytes) starts the longer one and covers at
// least 70 % of it.
bool isPrefixNameMatch(std::string_view a, std::string_view b);

// The names of one missing font after the fill-ins, the style word taken off
// the family and the PostScript name rebuilt when it holds a space.
struct MissingFontQuery {
    std::string family;
    std::string style;
    std::string postscript;
};
MissingFontQuery cleanMissingFontQuery(std::string family, std::string style, std::string postscript);

struct ScoredCandidate {
    int score = 0;
    FontNameMatch match;
};

// A score above this makes a match confident.
constexpr int kConfidentScoreFloor = 449;

// The candidate's score, or nothing when it is dropped.
std::optional<int> scoreCandidate(const MissingFontQuery& query, const FontNameMatch& candidate);
// The kept candidates, highest score first, the database's order kept among
// equal scores.
std::vector<ScoredCandidate> rankCandidates(const MissingFontQuery& query, const std::vector<FontNameMatch>& candidates);

}  // namespace Kernova::Connectors
