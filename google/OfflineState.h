#pragma once

#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>
#include <map>

namespace Kernova::Google {

// Whether the Google Fonts hosts can be reached, as the transfers of this run
// found it. A run of transfers that got no answer at all (no host, refused,
// timed out before any HTTP status) means the computer is offline; any HTTP
// answer means the network is there again.
//
// While offline, a family whose download failed is not tried again until the
// user retries it, the network is back, or the Google Fonts switch is turned
// off and on; families never tried still get one attempt (that attempt is
// what notices the network coming back). The offline notice is given once
// per offline period. Thread-safe; one instance for the process.
class OfflineState {
public:
    // Transfers in a row without any answer that count as offline.
    static constexpr int kOfflineRun = 6;

    // A transfer got no answer (no HTTP status).
    void noteNoAnswer();
    // A transfer got an HTTP answer, whatever its status.
    void noteAnswer();
    // Every attempt for `family` failed (the transfers already said why).
    void noteFamilyFailed(const QString& family);

    bool isOffline() const;
    // False only while offline for a family that failed.
    bool mayAttempt(const QString& family) const;

    // The user asked for `family` again: it may be tried, and its failure
    // is reported again.
    void forgetFamily(const QString& family);
    // The Google Fonts switch changed: everything is forgotten.
    void reset();

    // The text a failed download of `family` shows: the offline notice the
    // first time after the computer went offline, nothing for later failures
    // while offline (unless the user retried that family), else the failure.
    QString failureNotice(const QString& family);

    static QString offlineNotice();

    // Called with the new value each time isOffline() changes, on the thread
    // whose transfer changed it (so a listener only hands the news on).
    // removeListener() returns once no call of that listener is running.
    using Listener = std::function<void(bool offline)>;
    int addListener(Listener listener);
    void removeListener(int id);

private:
    void tellListeners(bool offline);
    static QString key(const QString& family);

    mutable QMutex m_mutex;
    int m_run = 0;
    bool m_offline = false;
    bool m_noticeGiven = false;
    QSet<QString> m_failedFamilies;
    QSet<QString> m_retried;

    QMutex m_listenerMutex;
    std::map<int, Listener> m_listeners;
    int m_nextListener = 1;
};

// The process's state.
OfflineState& offlineState();

}  // namespace Kernova::Google
