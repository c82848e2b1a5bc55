// The quarantine vault's side of the controller: isolating damaged fonts,
// the vault listing, restores and deletion to the Trash.
#include "doctor/DoctorPaths.h"
#include "doctor/DuplicateClusters.h"
#include "doctor/FontDoctorController.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

using namespace Kernova;

namespace {

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

}  // namespace

QuarantineServices FontDoctorController::quarantineServices() const
{
    QuarantineServices services;
    const auto link = library();
    if (link) {
        services.quarantineFolder = link->quarantineDirectory();
        services.managedFontsFolder = link->managedFontsDirectory();
    }
    services.activator = m_services.activator;
    services.forgetCatalogued = m_services.forgetCatalogued;
    // A restore writes only where the user keeps fonts: the home folder or a
    // library folder, outside every protected place and this program's own
    // storage. The manifest lies in a folder the user can point anywhere.
    services.restoreTargetAllowed = [link](const std::string& path) {
        const char* home = std::getenv("HOME");
        bool inside = home != nullptr && home[0] == '/' && Platform::isSameOrInside(path, home);
        if (link && !inside)
            for (const std::string& folder : link->watchedFolders())
                inside = inside || (!folder.empty() && Platform::isSameOrInside(path, folder));
        return inside && !isProtectedDoctorPath(path) && !(link && link->isInternalStoragePath(path));
    };
    return services;
}

void FontDoctorController::renumberCorruptions()
{
    for (int i = 0; i < m_corruptions.size(); ++i) {
        QVariantMap record = m_corruptions[i].toMap();
        record.insert(QStringLiteral("index"), i);
        m_corruptions[i] = record;
    }
}

bool FontDoctorController::quarantineFont(int index)
{
    if (index < 0 || index >= m_corruptions.size())
        return false;
    QVariantMap record = m_corruptions[index].toMap();
    const QString filePath = record.value(QStringLiteral("filePath")).toString();
    if (isProtectedDoctorPath(filePath))
        return false;
    const QString code = record.value(QStringLiteral("issueCode")).toString();
    const QString fullReason = record.value(QStringLiteral("issueTitle")).toString() + " (" + code + ")";
    const QString name =
        record.value(QStringLiteral("family")).toString() + " " + record.value(QStringLiteral("style")).toString();
    std::string destination, failReason;
    const bool ok = FontDoctorEngine::quarantineFontFile(filePath.toStdString(), code.toStdString(),
                                                         fullReason.toStdString(), destination, quarantineServices(),
                                                         &failReason);
    if (ok) {
        m_corruptions.removeAt(index);
    } else {
        // The record stays, saying why the font is still there.
        record.insert(QStringLiteral("failReason"), QString::fromStdString(failReason));
        m_corruptions[index] = record;
    }
    renumberCorruptions();
    refreshQuarantineVault();
    recomputeHealthScore();
    refreshReports();
    saveStateToDisk();
    emit corruptionsChanged();
    emit actionCompleted(ok ? QStringLiteral("Font '%1' successfully isolated to Quarantine Vault.").arg(name)
                            : QStringLiteral("Could not isolate '%1' to Quarantine Vault: %2")
                                  .arg(name, QString::fromStdString(failReason)),
                         ok);
    return ok;
}

bool FontDoctorController::quarantineFontByPath(const QString& filePath, const QString& reason)
{
    if (isProtectedDoctorPath(filePath))
        return false;
    for (int i = 0; i < m_corruptions.size(); ++i)
        if (m_corruptions[i].toMap().value(QStringLiteral("filePath")).toString() == filePath)
            return quarantineFont(i);
    std::string destination, failReason;
    const bool ok = FontDoctorEngine::quarantineFontFile(filePath.toStdString(), "ERR_USER_ISOLATION",
                                                         reason.toStdString(), destination, quarantineServices(),
                                                         &failReason);
    refreshQuarantineVault();
    recomputeHealthScore();
    saveStateToDisk();
    const QString name = fileNameOf(filePath);
    emit actionCompleted(ok ? QStringLiteral("Isolated '%1' to Quarantine Vault.").arg(name)
                            : QStringLiteral("Could not isolate '%1' to Quarantine Vault: %2")
                                  .arg(name, QString::fromStdString(failReason)),
                         ok);
    return ok;
}

void FontDoctorController::refreshQuarantineVault()
{
    QVariantList vault;
    const auto link = library();
    const QString folder = link ? QString::fromStdString(link->quarantineDirectory()) : QString();
    const QDir dir(folder);
    if (!folder.isEmpty() && dir.exists()) {
        const QFileInfoList files =
            dir.entryInfoList({"*.ttf", "*.otf", "*.woff", "*.woff2", "*.corrupt", "*.isolated"}, QDir::Files, QDir::Time);
        for (const QFileInfo& info : files) {
            const QString path = QDir::fromNativeSeparators(info.absoluteFilePath());
            vault.append(QVariantMap{
                {QStringLiteral("index"), int(vault.size())},
                {QStringLiteral("fileName"), info.fileName()},
                {QStringLiteral("quarantinedPath"), path},
                {QStringLiteral("originalPath"), path},
                {QStringLiteral("dateQuarantined"), info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm"))},
                {QStringLiteral("reason"), QStringLiteral("Fatal structural SFNT corruption (Isolated from library)")},
                {QStringLiteral("fileSize"),
                 QString::fromStdString(formatFileSize(uint64_t(std::max<qint64>(info.size(), 0))))},
            });
        }
    }
    m_quarantineVault = vault;
    m_quarantinedCount = int(vault.size());
    emit quarantineVaultChanged();
    emit statsChanged();
}

bool FontDoctorController::restoreQuarantinedFont(int index)
{
    if (index < 0 || index >= m_quarantineVault.size())
        return false;
    const QString path = m_quarantineVault[index].toMap().value(QStringLiteral("quarantinedPath")).toString();
    std::string restored;
    const bool ok = FontDoctorEngine::restoreQuarantinedFile(path.toStdString(), restored, quarantineServices());
    refreshQuarantineVault();
    emit actionCompleted(ok ? QStringLiteral("Restored '%1' to active library.").arg(fileNameOf(path))
                            : QStringLiteral("Could not restore '%1': its place is taken or cannot be written.")
                                  .arg(fileNameOf(path)),
                         ok);
    return ok;
}

bool FontDoctorController::deleteQuarantinedFont(int index)
{
    if (index < 0 || index >= m_quarantineVault.size())
        return false;
    const QString path = m_quarantineVault[index].toMap().value(QStringLiteral("quarantinedPath")).toString();
    const bool ok = FontDoctorEngine::deleteFontFile(path.toStdString(), m_services.removal);
    refreshQuarantineVault();
    emit actionCompleted(ok ? QStringLiteral("Moved '%1' from Quarantine Vault to the Trash.").arg(fileNameOf(path))
                            : QStringLiteral("Could not move '%1' to the Trash.").arg(fileNameOf(path)),
                         ok);
    return ok;
}
