#pragma once

#include <QString>

namespace Kernova::Google {

// What the catalogue needs to fetch the file of one Google row or style and
// to report it. The catalogue keeps its rows; these work on the values of
// one row, so a continuation finds its row again by family, not by a row
// number taken when the download started.

// A usable cached copy of one style (its own named file, or the copy of its
// address), 8000 bytes or more; empty when there is none. No network.
QString usableLocalCopy(const QString& url, const QString& alternateUrl, const QString& family, const QString& style);

// The file a row already has: its recorded local copy when that still
// exists, else a usable cached copy; a stored path that is a local file
// counts only inside the Google font cache. Empty when a download is due.
QString existingRowFile(const QString& localPath, const QString& filePath, const QString& remoteUrl,
                        const QString& family, const QString& style);

// Forgets the resolver's failures for a row before a retry the user asked for.
void forgetFailuresForRetry(const QString& filePath, const QString& remoteUrl, const QString& family);

// The file to activate for one style of a Google family: a usable cached
// copy, else a download (blocking; for worker threads). Empty with
// `failure` set to what the user reads when the file could not be had.
QString fileForActivation(const QString& url, const QString& alternateUrl, const QString& family,
                          const QString& style, QString* failure);

// The texts the catalogue shows for downloads. A failure's text is empty
// when nothing is to be shown: offline, the notice is given once and later
// failures stay quiet (the cards show them) unless the user retried.
QString downloadStatusText(const QString& family);
QString downloadFinishedToast(const QString& family, bool success);

}  // namespace Kernova::Google
