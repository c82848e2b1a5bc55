/*
 * Uninstalls single font files and makes the backup copies that may come before. uninstallFontFile
 * refuses protected fonts and those in system folders, moves files in the user's font folders to
 * the Trash, and leaves files anywhere else in place while clearing their system flags in the
 * database. The services passed in supply the database, protection, user folders and Trash
 * operation; the constructor fills in the last two when they are missing.
 */
#include "catalog/systemfonts/SystemFontUninstaller.h"

#include "db/FontDatabase.h"
#include "library/WindowsFontProtection.h"
#include "library/import/FontPackager.h"
#include "platform/FileTrash.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"
#include "platform/UserFontFiles.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

// The database and protection may stay null; the methods below test for that before using them.
SystemFontUninstaller::SystemFontUninstaller(Services services) : m_services(std::move(services))
{
    if (m_services.userFontFolders.isEmpty())
        m_services.userFontFolders = Kernova::Platform::userInstalledFontFolders();
    // Adapts the platform call, which reports its reason in a std::string, to the service's
    // optional QString; a null error pointer is allowed.
    if (!m_services.moveToTrash)
        m_services.moveToTrash = [](const QString& path, QString* error) {
            std::string reason;
            const bool moved = Kernova::Platform::moveFileToTrash(path, reason);
            if (!moved && error)
                *error = QString::fromStdString(reason);
            return moved;
        };
}

bool SystemFontUninstaller::findLibraryCopy(const std::string& nameHint, const std::string& family,
                                            std::string& libraryPath) const
{
    // Cleared first, so a caller reusing the string never sees an old path when there is no
    // database.
    libraryPath.clear();
    return m_services.database && m_services.database->checkUserLibraryFont(nameHint, family, libraryPath);
}

bool SystemFontUninstaller::backupFontFile(const std::string& source, const std::string& destinationFolder,
                                           std::string& backupPath, std::string& error) const
{
    const QFileInfo info(QString::fromStdString(source));
    if (!info.isFile()) {
        error = "Source font file does not exist: " + source;
        return false;
    }
    std::error_code ec;
    // An existing folder is not an error here. The separate directory test covers the case where
    // no error is reported and yet no folder is there.
    std::filesystem::create_directories(std::filesystem::path(destinationFolder), ec);
    if (ec || !std::filesystem::is_directory(std::filesystem::path(destinationFolder))) {
        error = "Failed to create destination folder: " + (ec ? ec.message() : std::string("not a folder"));
        return false;
    }
    // The copy's path is taken from the helper's result rather than built from the file name; an
    // empty result means the copy failed.
    const QString dest =
        copyKeepingExisting(info.filePath(), QString::fromStdString(destinationFolder), info.fileName());
    if (dest.isEmpty()) {
        error = "Failed copying font file: " + source;
        return false;
    }
    backupPath = dest.toStdString();
    logInfo("Successfully backed up font from " + source + " to " + backupPath);
    return true;
}

bool SystemFontUninstaller::isInSystemFontFolder(const std::string& path) const
{
    return isInRootOwnedSystemFontFolder(path);
}

QString SystemFontUninstaller::userFontFolderOf(const std::string& path) const
{
    // The folder resolved, the file itself not: an installed link is the
    // user's installation wherever it points.
    const std::filesystem::path p(path);
    // If /home/u/fonts is a link to /data/fonts, then /home/u/fonts/a.ttf becomes
    // /data/fonts/a.ttf, even when a.ttf is itself a link to somewhere else.
    const std::string canonical =
        (std::filesystem::path(Kernova::Platform::fileIdentity(p.parent_path().string())) / p.filename()).string();
    for (const QString& folder : m_services.userFontFolders) {
        const std::string root = Kernova::Platform::fileIdentity(folder.toStdString());
        // The folder itself does not count as a font inside it. The resolved root is returned, not
        // the configured spelling, so files reached through different links give the same folder.
        if (canonical != root && Kernova::Platform::isSameOrInside(canonical, root))
            return QString::fromStdString(root);
    }
    return {};
}

// The order of the tests matters: protection and system folders are ruled out before anything is
// moved or any record changed. Both refusals set error for the caller.
SystemFontUninstaller::Result SystemFontUninstaller::uninstallFontFile(const std::string& path,
                                                                       const std::string& family,
                                                                       std::string& error) const
{
    // Without a protection service this test is skipped and the folder test below still applies.
    if (m_services.protection && m_services.protection->isProtected(family, path)) {
        error = "Cannot uninstall core system font: " + family;
        logWarn(error);
        return Result::Refused;
    }
    if (isInSystemFontFolder(path)) {
        error = "'" + path + "' belongs to the system's font packages and cannot be uninstalled here.";
        logWarn(error);
        return Result::Refused;
    }
    logInfo("Beginning uninstallation of system font: " + family + " (" + path + ")");

    if (!userFontFolderOf(path).isEmpty()) {
        // A file that has already vanished is refused, and its database record is left as it was.
        if (!Kernova::Platform::isRegularFile(path)) {
            error = "Font file does not exist: " + path;
            return Result::Refused;
        }
        // The link itself goes when the font was installed as a link; its
        // target may be a file the user keeps elsewhere.
        const QString target = QString::fromStdString(path);
        QString trashError;
        // The move comes before the record is removed, so a failed move leaves the catalogue still
        // listing the file.
        if (!m_services.moveToTrash(target, &trashError)) {
            error = "Could not move " + path + " to the Trash: " + trashError.toStdString();
            logWarn(error);
            return Result::Refused;
        }
        logInfo("Moved installed font file to the Trash: " + path);
        // The file is in the Trash by now, so a record that can't be removed is only logged and
        // the result stays Trashed.
        if (m_services.database && !m_services.database->removePath(path))
            logWarn("Uninstall: the trashed file's record could not be removed from the catalogue: " + path);
        logInfo("Successfully uninstalled system font: " + family);
        return Result::Trashed;
    }

    // Neither the system's nor an installed copy: the file stays, and the
    // catalogue treats it as an ordinary library font from now on.
    logInfo("Preserving external master shortcut file at: " + path);
    // Both system flags are cleared. A failure here is only logged, and the caller still gets
    // KeptAsLibraryFont.
    if (m_services.database && !m_services.database->setFontSystemFlags(path, false, false))
        logWarn("Uninstall: the kept file could not be marked as a library font: " + path);
    logInfo("Successfully uninstalled system font: " + family);
    return Result::KeptAsLibraryFont;
}
