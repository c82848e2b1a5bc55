#pragma once

#include "matcher/engine/MatchTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Kernova {

// Whether a font takes part in a match: a path, not a bitmap font, in the
// scope, in the category, and (when names are given) one of them in its path.
bool passesCandidateFilter(const FontInfo& font, const MatchFilterOptions& options);

// Whether a font belongs to a style category word ("serif", "sans", ...),
// by its classification, else by words of its names.
bool matchesCategory(int32_t classification, const std::string& category, const std::string& familyName,
                     const std::string& styleName);

// Italic, oblique or slanted by its names or path, or a script class.
bool looksItalic(const FontInfo& font);

// ASCII letters compared without case; other bytes exactly.
bool containsIgnoreCase(std::string_view text, std::string_view needle);

// The key of a font path in the fingerprint store: the store's own path key,
// which folds case only where the file system does.
std::string normalizeFontPath(const std::string& path);

}  // namespace Kernova
