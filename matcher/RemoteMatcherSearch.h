#pragma once

#include "matcher/MatchRun.h"
#include "matcher/MatcherLibrary.h"
#include "matcher/RemoteMatcherReply.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

// The remote matcher: the product's web service compares the sample's
// fingerprints with its index of Google Fonts families. One POST per run,
// bounded in time and size; every value of the answer is checked before it
// is used.
namespace Kernova::Matcher {

// The web service's address: the settings "Service/Host" (empty: not
// configured), "Service/Port" (443) and "Service/UseTls" (true).
struct RemoteMatcherService {
    QString host;
    int port = 443;
    bool useTls = true;

    static RemoteMatcherService fromSettings();

    // The search address; empty when no host is set, when the host is not a
    // plain host name, or when it asks for plain http to a host other than
    // this computer. `why` (when given) says which.
    QUrl searchUrl(QString* why = nullptr) const;
};

inline constexpr int kRemoteMatcherTimeoutMs = 8000;
inline constexpr int kRemoteMatcherMaxResults = 40;

// 128 characters "0"/"1": hashHi from bit 63 down, then hashLo.
std::string fingerprintBitString(const GlyphFingerprint& fingerprint);

// The compact JSON request of the targets.
QByteArray remoteMatcherRequestBody(const std::vector<TargetGlyphInput>& targets, const std::string& category);

// What turning a match into a result row needs.
struct RemoteRowContext {
    QString cacheDir;                  // the Google font cache
    MatcherLibrary* library = nullptr;
    SampleStatistics stats;
    QString previewWord;
};

// The result row of one match; nothing (and one WARN line) when the match
// names an address outside the Google hosts or a file name that is not
// plain.
std::optional<QVariantMap> remoteResultRow(const RemoteMatch& match, const RemoteRowContext& context);

// Posts the body and turns the answer into result rows. Blocking: runs its
// own event loop on the calling thread (never the GUI thread) for at most
// `timeoutMs`, and ends early when `abandon` is set. Failures give no rows
// and one WARN line.
QVariantList searchRemoteMatcher(const QUrl& url, const QByteArray& body, const RemoteRowContext& context,
                                 int timeoutMs, const std::atomic<bool>* abandon);

}  // namespace Kernova::Matcher
