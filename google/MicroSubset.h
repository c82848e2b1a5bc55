#pragma once

#include <QString>

namespace Kernova::Google {

// Micro subsets: a font holding only the characters of one preview text,
// asked of the Google Fonts CSS API and kept in the cache as
// "micro_<family>_<style>_<md5 of text, 8 hex digits>.ttf".

// The cache file name of one request.
QString microSubsetFileName(const QString& family, const QString& style, const QString& text);

// The weight (100..900) and italic flag asked for a style name.
int microSubsetWeight(const QString& style);
bool microSubsetItalic(const QString& style);

// The cached micro subset when it passes the font check; no network, and the
// cache folder is not created.
QString findCachedMicroSubset(const QString& family, const QString& style, const QString& text);

// The cached micro subset, or a freshly fetched one; empty on failure. Three
// failed fetches of one name stop further attempts for the run. Blocking.
QString fetchGoogleMicroSubset(const QString& family, const QString& style, const QString& text);

// Failed fetches recorded for a file name, and forgetting them all (tests).
int microSubsetFailureCount(const QString& fileName);
void clearMicroSubsetFailures();

inline constexpr int kMicroSubsetFailureLimit = 3;

}  // namespace Kernova::Google
