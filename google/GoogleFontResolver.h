#pragma once

#include <QString>

#include <atomic>

namespace Kernova::Google {

// Turns a Google catalogue font (its two addresses, family and style) into a
// file in the Google font cache: a good cached copy when there is one, else
// a download from the repository's raw-file host, then from its CDN mirror,
// then from the table of verified addresses. Every fetched file passes the
// font check and is written under a private temporary name, then renamed.
// Blocking; for worker threads. Empty when no usable file was found.
//
// `url` may also be a path inside the cache folder (a copy found earlier);
// any other local path is refused. A set `cancel` ends a transfer early.
QString resolveFontPath(const QString& url, const QString& alternateUrl, const QString& family,
                        const QString& style, const std::atomic<bool>* cancel = nullptr);

// The verified repository address of a family (style ignored), or empty.
QString verifiedUpstreamUrl(const QString& family, const QString& style = QString());

// Forgets failed attempts: every address containing the family's file name
// (lower-cased), or exactly one address. Used before a retry the user asked for.
void clearFailedDownloads(const QString& family);
void forgetFailedDownload(const QString& url);

// Failed attempts recorded for an address (tests and diagnostics).
int failedDownloadCount(const QString& url);
// Forgets every failed attempt (tests).
void clearAllFailedDownloads();

// The address an attempt actually uses: the CDN form moved to the raw-file
// host, a roman style taken from the roman file of a variable family, and a
// static family's file named for the style asked for.
QString normalisedDownloadUrl(const QString& url, const QString& family, const QString& style);

// After this many failed attempts an address is skipped for the rest of the run.
inline constexpr int kFailureThreshold = 8;

}  // namespace Kernova::Google
