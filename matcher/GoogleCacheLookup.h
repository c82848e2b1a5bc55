#pragma once

#include "matcher/MatcherLibrary.h"

#include <QString>

// Finding a downloaded copy of a Google font for a match: the named files of
// the Google font cache, the file the download address names, a listing of
// the cache, and last the catalogue's own files of the family.
namespace Kernova::Matcher {

// True when the file's sfnt table directory (1 to 120 tables) lists "fvar".
// Only the directory is read: a collection or a compressed web font gives
// false.
bool isVariableFontFile(const QString& path);

// True when the file exists and holds at least 8000 bytes.
bool isUsableCachedCopy(const QString& path);

// The file name a download address ends in, fully decoded; empty when it is
// not a plain file name (empty, ".", "..", or holding a separator).
QString plainFileNameOfUrl(const QString& url);

struct CachedCopy {
    QString path;  // empty: none
    bool isVariable = false;
};

// The first copy found for a family and subfamily (see the order above).
// `library` may be null.
CachedCopy findCachedGoogleFile(const QString& cacheDir, const QString& family, const QString& subfamily,
                                const QString& downloadUrl, MatcherLibrary* library);

}  // namespace Kernova::Matcher
