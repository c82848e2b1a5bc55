#pragma once

#include <QHash>
#include <QString>

namespace Kernova::Google {

// The Google font cache: the folder "GoogleFontsCache" in the data folder
// and the names of the files in it.
//
//   Family-Style.ttf     the named copy of one style
//   Family.ttf           a Regular style under the family name alone (read only)
//   <md5 of url>.ttf     a copy known only by its address
//   micro_*.ttf          micro subsets
//
// Family and Style are the names after sanitizeFileName().

// The cache folder (not created here).
QString cacheDirectory();
// Creates the cache folder with its parents; false when it cannot be.
bool ensureCacheDirectory();

// The name trimmed, with each of \ / : * ? " < > | replaced by "_".
QString sanitizeFileName(const QString& name);

// 32 lower-case hex digits of the MD5 of the address's UTF-8 bytes + ".ttf".
QString hashFileName(const QString& url);

// "Family-Style.ttf", Style "Regular" when empty.
QString namedFileName(const QString& family, const QString& style);

// True when `url` starts with "http://" or "https://", ignoring case.
bool isRemoteAddress(const QString& url);

// True when `path` names a file inside the cache folder (whole path
// components; no "..").
bool isInsideCache(const QString& path);

// A copy an earlier download left in the cache for a font given by its two
// addresses, family and style; empty when there is none. No network, no
// content check.
QString resolveLocalFontFile(const QString& url, const QString& alternateUrl, const QString& family,
                             const QString& style);

// The same lookups in a given cache folder (callers that make many).
QString resolveLocalFontFileIn(const QString& cacheDir, const QString& url, const QString& alternateUrl,
                               const QString& family, const QString& style);

// The regular files of one cache folder and their sizes, read once, so that
// a catalogue load asks it for every family and style instead of the file
// system. A missing folder lists as empty.
class CacheListing {
public:
    static CacheListing read(const QString& cacheDir);

    const QString& folder() const { return m_folder; }
    // Size of the regular file `path` names in the folder, -1 when there is
    // none. Paths outside the folder itself are asked of the file system.
    qint64 sizeOf(const QString& path) const;

    bool isEmpty() const { return m_sizes.isEmpty(); }
    // Whether some file is named like a copy known by its address.
    bool holdsHashNames() const { return m_hashNames; }

private:
    QString m_folder;
    QHash<QString, qint64> m_sizes;  // file name -> size
    bool m_hashNames = false;        // some name is a hashFileName()
};

// resolveLocalFontFileIn over a listing: the same rule, no file system call
// for names in the folder.
QString resolveLocalFontFileIn(const CacheListing& listing, const QString& url, const QString& alternateUrl,
                               const QString& family, const QString& style);

// The cached copy of one address (its hash name), or for a local path inside
// the cache the path itself when it exists; empty otherwise.
QString cachedFontPathForUrl(const QString& url);

// True when `path` exists and holds at least `minimumBytes` bytes.
bool fileHasAtLeast(const QString& path, qint64 minimumBytes);

// Downloaded files below this size do not count as a usable copy.
inline constexpr qint64 kUsableCopyBytes = 8000;

}  // namespace Kernova::Google
