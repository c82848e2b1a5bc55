// FontSettingsController: another account signs in on this computer. The
// previous account's library is archived first (one safety snapshot per
// pending switch, written on the pool), and the user then chooses how the
// new account starts. No choice clears a library that was not archived.
#include "settings/FontSettingsController.h"
#include "platform/ProgramSettings.h"

#include "backup/BackupCatalogLink.h"
#include "backup/BackupText.h"
#include "backup/LibraryBackupManager.h"
#include "library/organisation/CollectionStore.h"
#include "platform/Logger.h"
#include "settings/SettingsStore.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

using Kernova::Backup::LibraryBackupManager;
using Kernova::Settings::SettingsStore;

// The account e-mail lives in the organisation store's preferences
// ("lastLoggedInUserEmail" of config.json). Earlier versions kept it in the
// settings store under "CloudSync/LastLoggedInUserEmail": that value is still
// read while the organisation store has none, and dropped once the new place
// holds one.
namespace {
constexpr const char* kLegacyLastAccountKey = "CloudSync/LastLoggedInUserEmail";
}

// Which account this computer last belonged to, trimmed on each path so that callers can test it
// with isEmpty() and compare it directly. A readLastAccount hook, when set, has the final word:
// even an empty answer from it does not fall through to the stores.
QString FontSettingsController::lastAccountEmail() const
{
    if (m_backup.readLastAccount)
        return m_backup.readLastAccount().trimmed();
    const QString recorded =
        QString::fromStdString(m_services.organisation().getSettings().lastLoggedInUserEmail).trimmed();
    if (!recorded.isEmpty())
        return recorded;
    return SettingsStore().text(kLegacyLastAccountKey, QString()).trimmed();
}

// Counterpart of lastAccountEmail(). A writeLastAccount hook takes the place of both stores, so
// neither is touched when it is set.
void FontSettingsController::storeLastAccountEmail(const QString& email)
{
    if (m_backup.writeLastAccount) {
        m_backup.writeLastAccount(email);
        return;
    }
    CollectionStore& store = m_services.organisation();
    // The settings are read whole, changed in one field and written back, so the other preferences
    // keep their values.
    ConfigSettings settings = store.getSettings();
    settings.lastLoggedInUserEmail = email.toStdString();
    store.setSettings(settings);
    Kernova::Platform::ProgramSettings legacy;
    if (legacy.contains(QLatin1String(kLegacyLastAccountKey))) {
        legacy.remove(QLatin1String(kLegacyLastAccountKey));
        legacy.sync();
    }
}

void FontSettingsController::checkAccountAtStart()
{
    if (!m_switch.takeStartCheck())
        return;
    const QString email = accountEmail().trimmed();
    // With nobody signed in, the recorded account stays as it is. A later sign-in is still
    // compared with it.
    if (email.isEmpty())
        return;
    if (isCloudSyncEnabled())
        refreshCloudSnapshots();
    onAccountEmailChanged(email);
}

// Archives the library for the pending switch and hands the path to done, empty when nothing was
// written. Without a manager done runs before this returns; otherwise it runs later from the
// controller's event loop, and not at all if the controller is gone by then. m_switch must already
// hold the previous account.
void FontSettingsController::writeSwitchSnapshot(std::function<void(const QString& path)> done)
{
    m_switch.startArchive();
    LibraryBackupManager* manager = backupManager();
    if (!manager) {
        logError("The account switch's archive: this window was given no library to archive.");
        m_switch.archiveDone(QString(), QStringLiteral("no library is open"));
        done(QString());
        return;
    }
    // Copied before the job starts, so the pool thread does not read m_switch.
    const std::string previous = m_switch.previousEmail().toStdString();
    QPointer<FontSettingsController> self(this);
    QThreadPool::globalInstance()->start([self, manager, previous, done] {
        std::string error;
        const QString path = QString::fromStdString(manager->createSafetySnapshot(previous, error));
        if (!self)
            return;
        // Queued back to the controller's thread, which keeps changes to m_switch and the toasts
        // and signals raised by done off the pool.
        QMetaObject::invokeMethod(
            self.data(),
            [self, path, error, done] {
                if (!self)
                    return;
                // The result is recorded before done runs: the callback of choice 0 calls
                // applyAccountSwitchChoice() again, which looks at isArchived().
                self->m_switch.archiveDone(path, QString::fromStdString(error));
                done(path);
            },
            Qt::QueuedConnection);
    });
}

void FontSettingsController::onAccountEmailChanged(const QString& email)
{
    const QString next = email.trimmed();
    if (next.isEmpty())
        return;
    const QString last = lastAccountEmail();
    // No account is on record, so there is no switch to ask about; the address is simply recorded.
    if (last.isEmpty()) {
        storeLastAccountEmail(next);
        checkCloudBackupAvailable(false);
        return;
    }
    if (last.compare(next, Qt::CaseInsensitive) == 0) {
        checkCloudBackupAvailable(false);
        return;
    }
    // The same switch again, in this run or an earlier one: its archive
    // stands; only a missing one is written (again).
    const bool sameSwitch = m_switch.isSwitch(last, next);
    // A second call while the snapshot is being written must not start another one for the same
    // switch.
    if (sameSwitch && m_switch.isArchiving())
        return;
    if (sameSwitch && m_switch.isArchived()) {
        logInfo("FontSettingsController: The pending account switch is asked again; its archive stands: " +
                m_switch.archivePath().toStdString());
        emit accountSwitchDetected(m_switch.previousEmail(), m_switch.newEmail(), m_switch.archivePath());
        return;
    }
    // begin() has to come first, because writeSwitchSnapshot() takes the previous address from
    // m_switch.
    m_switch.begin(last, next);
    QPointer<FontSettingsController> self(this);
    writeSwitchSnapshot([self](const QString& path) {
        if (!self)
            return;
        logInfo("FontSettingsController: Account switch detected from " +
                Kernova::Backup::maskEmail(self->m_switch.previousEmail().toStdString()) + " to " +
                Kernova::Backup::maskEmail(self->m_switch.newEmail().toStdString()) +
                ". Safety snapshot: " + (path.isEmpty() ? std::string("(not written)") : path.toStdString()));
        // Emitted after a failed archive too, then with an empty path, so receivers must not take
        // the path for granted.
        emit self->accountSwitchDetected(self->m_switch.previousEmail(), self->m_switch.newEmail(), path);
    });
}

// Carries out the user's answer: 0 clears the library, 1 keeps it as merged, any other value keeps
// it as preserved. Only 0 needs an archive, as the others remove nothing. The new account is
// recorded only when the choice goes through, so a refused or failed clear leaves the switch open.
void FontSettingsController::applyAccountSwitchChoice(int choice)
{
    const QString next = m_switch.newEmail().isEmpty() ? m_cloud.accountEmail().trimmed() : m_switch.newEmail();
    if (choice == 0) {
        if (!m_switch.isArchived()) {
            // Refused while the snapshot is still being written, and also when no switch is
            // pending, since there is then no previous account to archive for.
            if (m_switch.isArchiving() || !m_switch.isPending()) {
                triggerToast(QStringLiteral("The previous library is not archived yet, so it was not cleared."));
                return;
            }
            // Archive again; clear only once the archive exists.
            QPointer<FontSettingsController> self(this);
            writeSwitchSnapshot([self](const QString& path) {
                if (!self)
                    return;
                if (path.isEmpty()) {
                    self->triggerToast(QStringLiteral(
                        "The previous library could not be archived, so it was not cleared. Nothing was changed."));
                    return;
                }
                // The second pass finds the archive in place and goes on to the clearing below.
                self->applyAccountSwitchChoice(0);
            });
            return;
        }
        if (!backupManager() || !backupManager()->clearLibrary()) {
            triggerToast(QStringLiteral("The previous library could not be cleared. Nothing was changed."));
            return;
        }
        if (m_backupLink)
            m_backupLink->reloadLibrary();
        emit pendingRelinkCountChanged();
        // Recorded only after the library was cleared. Done earlier, a failed clear would leave
        // the new address on record, and the next check would see no switch.
        storeLastAccountEmail(next);
        m_switch.clear();
        triggerToast(QStringLiteral("Switched to ") + next + QStringLiteral(". Previous library safely archived."));
        checkCloudBackupAvailable(false);
        return;
    }
    // From here the library stays in place, so these choices go ahead even if the archive failed.
    storeLastAccountEmail(next);
    m_switch.clear();
    if (choice == 1) {
        triggerToast(QStringLiteral("Local library merged into ") + next);
        checkCloudBackupAvailable(false);
        return;
    }
    triggerToast(QStringLiteral("Local library preserved for ") + next);
}
