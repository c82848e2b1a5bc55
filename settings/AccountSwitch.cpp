/*
 * Tracks one pending change of account in memory and mirrors it to three settings keys. The usual
 * course is begin(), startArchive(), archiveDone() and finally clear(); all but startArchive()
 * write the state through store(), and the constructor reads it back after a restart. An empty
 * previous address is the mark for "nothing pending", on which both isPending() and store() rely.
 * The archiving flag, the error and the start check live only in memory.
 */
#include "settings/AccountSwitch.h"

#include "platform/Logger.h"
#include "platform/ProgramSettings.h"
#include "settings/SettingsStore.h"

#include <QFileInfo>
#include <QSettings>

namespace Kernova::Settings {

namespace {
constexpr const char* kSwitchFromKey = "CloudSync/PendingSwitchFrom";
constexpr const char* kSwitchToKey = "CloudSync/PendingSwitchTo";
constexpr const char* kSwitchArchiveKey = "CloudSync/PendingSwitchArchive";
}  // namespace

AccountSwitch::AccountSwitch()
{
    const SettingsStore settings;
    m_previousEmail = settings.text(kSwitchFromKey, QString()).trimmed();
    m_newEmail = settings.text(kSwitchToKey, QString()).trimmed();
    m_snapshotPath = settings.text(kSwitchArchiveKey, QString());
    // isPending() looks at the previous address alone, so half a pair has to be emptied completely
    // or it would count as a switch. A value of blanks counts as missing, since both addresses
    // were trimmed. The stored keys are left as they are.
    if (m_previousEmail.isEmpty() || m_newEmail.isEmpty()) {
        m_previousEmail.clear();
        m_newEmail.clear();
        m_snapshotPath.clear();
    }
}

// Direction matters: a pending switch from a to b does not match one from b to a.
bool AccountSwitch::isSwitch(const QString& previous, const QString& next) const
{
    return m_newEmail.compare(next, Qt::CaseInsensitive) == 0
        && m_previousEmail.compare(previous, Qt::CaseInsensitive) == 0;
}

void AccountSwitch::begin(const QString& previous, const QString& next)
{
    m_previousEmail = previous;
    m_newEmail = next;
    // An archive path left from an earlier switch would make isArchived() true for the new one.
    m_snapshotPath.clear();
    m_snapshotting = false;
    m_error.clear();
    store();
}

void AccountSwitch::clear()
{
    m_previousEmail.clear();
    m_newEmail.clear();
    m_snapshotPath.clear();
    m_snapshotting = false;
    m_error.clear();
    store();
}

// Asks the disk on each call, so an archive deleted after it was stored no longer counts.
bool AccountSwitch::isArchived() const
{
    return !m_snapshotPath.isEmpty() && QFileInfo(m_snapshotPath).isFile();
}

void AccountSwitch::startArchive()
{
    m_snapshotting = true;
    m_error.clear();
}

void AccountSwitch::archiveDone(const QString& path, const QString& error)
{
    m_snapshotting = false;
    // The path decides: with one, any error text is dropped; without one, the error is kept and
    // filled in if empty, so a failure never leaves archiveError() blank.
    m_snapshotPath = path;
    m_error = path.isEmpty() ? error : QString();
    if (path.isEmpty() && m_error.isEmpty())
        m_error = QStringLiteral("The archive could not be written.");
    store();
}

// True once per object; begin() and clear() do not rearm it.
bool AccountSwitch::takeStartCheck()
{
    if (m_checked)
        return false;
    m_checked = true;
    return true;
}

void AccountSwitch::store() const
{
    Kernova::Platform::ProgramSettings settings;
    if (m_previousEmail.isEmpty()) {
        for (const char* key : {kSwitchFromKey, kSwitchToKey, kSwitchArchiveKey})
            settings.remove(QLatin1String(key));
    } else {
        settings.setValue(QLatin1String(kSwitchFromKey), m_previousEmail);
        settings.setValue(QLatin1String(kSwitchToKey), m_newEmail);
        // Empty until archiveDone() delivers a path.
        settings.setValue(QLatin1String(kSwitchArchiveKey), m_snapshotPath);
    }
    // Writes the changes out now, so that status() can report a failure to save them. Such a
    // failure is only logged, and the state in memory stays in force.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        logError("FontSettingsController: the pending account switch could not be saved.");
}

}  // namespace Kernova::Settings
