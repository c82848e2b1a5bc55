#pragma once

#include <QString>

namespace Kernova::Settings {

// A switch of account on this computer, pending until the user has chosen how
// the new account starts. It is kept in the settings store, so that a restart
// neither loses the switch nor archives the library again.
class AccountSwitch {
public:
    // Reads the stored switch; one missing either address is none.
    AccountSwitch();

    bool isPending() const { return !m_previousEmail.isEmpty(); }
    QString previousEmail() const { return m_previousEmail; }
    QString newEmail() const { return m_newEmail; }
    // Whether the pending switch goes from `previous` to `next` (either case).
    bool isSwitch(const QString& previous, const QString& next) const;

    // A new switch, stored with no archive yet.
    void begin(const QString& previous, const QString& next);
    // The user chose: the switch is over and forgotten.
    void clear();

    // The previous account's archive.
    QString archivePath() const { return m_snapshotPath; }
    // Whether the archive is written and still on disk.
    bool isArchived() const;
    bool isArchiving() const { return m_snapshotting; }
    // Why the archive could not be written; empty when it was or none is pending.
    QString archiveError() const { return m_error; }
    void startArchive();
    // The archive's outcome: its path, or empty with the reason; stored.
    void archiveDone(const QString& path, const QString& error);

    // The first account check of the run; false after it.
    bool takeStartCheck();

private:
    void store() const;

    QString m_previousEmail;
    QString m_newEmail;
    QString m_snapshotPath;
    bool m_snapshotting = false;
    QString m_error;
    bool m_checked = false;
};

}  // namespace Kernova::Settings
