/*
 * Keeps the list of system fonts the user hid and carries out the steps of uninstalling a font
 * family. Hidden names live in m_hidden and in a process-wide set; both change together under one
 * mutex, and the program settings are written after the lock is released. An uninstall goes from a
 * row to its files with filesOf, through refusal, which can stop it before anything changes, and
 * then to run, which backs up, deactivates, uninstalls and refreshes the font cache in that order.
 * Refused files do not stop the others, whereas a failed backup stops everything.
 */
#include "catalog/systemfonts/CatalogSystemFonts.h"

#include "activation/RemovedFileDeactivation.h"
#include "catalog/model/FaceFiles.h"
#include "catalog/systemfonts/HiddenSystemFonts.h"
#include "fontfile/StyleClassWords.h"
#include "platform/Logger.h"
#include "platform/ProgramSettings.h"
#include "platform/UserFontFiles.h"

#include <vector>

namespace {

// Settings key shared by load and store; changing it would leave lists already saved unread.
const QString kHiddenListKey = QStringLiteral("SystemFonts/hiddenList");

// Expects lower-cased input, since the comparison is exact.
bool isCommonStyleWord(const QString& lower)
{
    return std::any_of(Kernova::StyleWords::kBareStyleNames.begin(), Kernova::StyleWords::kBareStyleNames.end(),
                       [&](std::string_view w) { return lower == QLatin1String(w.data(), qsizetype(w.size())); });
}

// The local path wins when a style has both; the result is empty when it has neither.
QString filePathOf(const FontStyleItem& s)
{
    return s.localPath.isEmpty() ? s.filePath : s.localPath;
}

}  // namespace

// --- Hidden fonts

void CatalogSystemFonts::load()
{
    // The settings are read before the lock is taken, so other threads don't wait for that.
    const QStringList stored = Kernova::Platform::ProgramSettings().value(kHiddenListKey).toStringList();
    std::lock_guard lock(HiddenSystemFonts::mutex());
    auto& shared = HiddenSystemFonts::sharedLocked();
    m_hidden.clear();
    // Reset rather than emptied: the shared set stays absent unless at least one usable name is
    // stored.
    shared.reset();
    for (const QString& name : stored) {
        // Normalised again on reading, because lookups compare normalised names exactly; blank
        // entries are dropped.
        const QString n = HiddenSystemFonts::normalize(name);
        if (n.isEmpty())
            continue;
        m_hidden.insert(n);
        if (!shared)
            shared.emplace();
        shared->insert(n);
    }
}

// Takes the mutex itself, and std::mutex is not recursive, so callers must have released it first.
// Only the copy is made under the lock; the settings are written outside it.
void CatalogSystemFonts::store() const
{
    QStringList list;
    {
        std::lock_guard lock(HiddenSystemFonts::mutex());
        list = QStringList(m_hidden.cbegin(), m_hidden.cend());
    }
    Kernova::Platform::ProgramSettings settings;
    settings.setValue(kHiddenListKey, list);
    settings.sync();
}

bool CatalogSystemFonts::hide(const QString& familyOrPostscript)
{
    const QString name = HiddenSystemFonts::normalize(familyOrPostscript);
    if (name.isEmpty())
        return false;
    {
        std::lock_guard lock(HiddenSystemFonts::mutex());
        // Both sets change under the same lock, so a reader holding it can't see the name in one
        // and not the other.
        m_hidden.insert(name);
        auto& shared = HiddenSystemFonts::sharedLocked();
        if (!shared)
            shared.emplace();
        shared->insert(name);
    }
    store();
    logInfo("Hidden system font: " + name.toStdString());
    return true;
}

bool CatalogSystemFonts::unhide(const QString& familyOrPostscript)
{
    const QString name = HiddenSystemFonts::normalize(familyOrPostscript);
    if (name.isEmpty())
        return false;
    {
        std::lock_guard lock(HiddenSystemFonts::mutex());
        m_hidden.remove(name);
        // An absent shared set holds no names, so it is left absent instead of being created just
        // to remove from it.
        if (auto& shared = HiddenSystemFonts::sharedLocked())
            shared->remove(name);
    }
    store();
    logInfo("Unhid system font: " + name.toStdString());
    return true;
}

void CatalogSystemFonts::clear()
{
    {
        std::lock_guard lock(HiddenSystemFonts::mutex());
        m_hidden.clear();
        HiddenSystemFonts::sharedLocked().reset();
    }
    store();
    logInfo("Cleared all hidden system fonts.");
}

// A name counts as hidden if either set has it, so a name that reached only the shared set is
// found too.
bool CatalogSystemFonts::isHidden(const QString& familyOrPostscript) const
{
    const QString name = HiddenSystemFonts::normalize(familyOrPostscript);
    if (name.isEmpty())
        return false;
    std::lock_guard lock(HiddenSystemFonts::mutex());
    const auto& shared = HiddenSystemFonts::sharedLocked();
    return m_hidden.contains(name) || (shared && shared->contains(name));
}

QStringList CatalogSystemFonts::hidden() const
{
    std::lock_guard lock(HiddenSystemFonts::mutex());
    // Copied from a hash set, so the names come in no particular order.
    return QStringList(m_hidden.cbegin(), m_hidden.cend());
}

// --- Uninstalling

void CatalogSystemFonts::setUninstallServices(const SystemFontUninstaller::Services& services)
{
    // Held as a shared constant copy: a later call replaces the whole set and does not alter
    // uninstallers already built from the earlier one.
    m_uninstallServices = std::make_shared<const SystemFontUninstaller::Services>(services);
}

SystemFontUninstaller CatalogSystemFonts::uninstaller(Kernova::FontDatabase* database,
                                                      const WindowsFontProtection* protection) const
{
    // Works on a copy and fills only the gaps, so a database or protection given through
    // setUninstallServices takes precedence over the arguments.
    SystemFontUninstaller::Services s = m_uninstallServices ? *m_uninstallServices : SystemFontUninstaller::Services();
    if (!s.database)
        s.database = database;
    if (!s.protection)
        s.protection = protection;
    return SystemFontUninstaller(s);
}

QVariantMap CatalogSystemFonts::libraryStatus(const FontItem& row, const SystemFontUninstaller& uninstaller)
{
    QString hint;
    // A bare style word says nothing about which font is meant, so the hint stays empty and the
    // lookup relies on the family. Any other name of the first style is passed along.
    if (!row.styles.isEmpty() && !isCommonStyleWord(row.styles.first().styleName.toLower()))
        hint = row.styles.first().styleName;
    std::string libraryPath;
    const bool hasCopy = uninstaller.findLibraryCopy(hint.toStdString(), row.family.toStdString(), libraryPath);
    return {{QStringLiteral("hasCopy"), hasCopy},
            {QStringLiteral("libraryPath"), hasCopy ? QString::fromStdString(libraryPath) : QString()},
            {QStringLiteral("isProtected"), row.isProtected},
            {QStringLiteral("family"), row.family}};
}

QStringList CatalogSystemFonts::filesOf(const FontItem& row)
{
    QStringList paths;
    // Duplicates are judged after reduction to the containing file, so two faces of one collection
    // file yield a single entry.
    for (const FontStyleItem& s : row.styles)
        if (!filePathOf(s).isEmpty() && !paths.contains(faceFilePath(filePathOf(s))))
            paths << faceFilePath(filePathOf(s));
    // The row's own path is used only when no style supplied one; the list can still be empty.
    if (paths.isEmpty() && !row.filePath.isEmpty())
        paths << faceFilePath(row.filePath);
    return paths;
}

std::optional<std::string> CatalogSystemFonts::refusal(const SystemFontUninstaller& uninstaller,
                                                       const std::string& family, const QStringList& files,
                                                       bool backupFirst, const QString& backupFolder)
{
    // Every file is checked first, so the family is never left half
    // uninstalled by a style the system owns.
    for (const QString& path : files) {
        if (uninstaller.isInSystemFontFolder(path.toStdString())) {
            const std::string message = "'" + family + "' belongs to the system's font packages ("
                                        + path.toStdString() + ") and cannot be uninstalled here.";
            logWarn(message);
            return message;
        }
    }
    // The folder matters only when a backup was asked for; blanks alone count as no folder.
    if (backupFirst && backupFolder.trimmed().isEmpty()) {
        logError("Failed backing up font family " + family + ": no backup folder was given");
        return std::string("No backup folder was given; nothing was uninstalled.");
    }
    return std::nullopt;
}

CatalogSystemFonts::Uninstall CatalogSystemFonts::run(const SystemFontUninstaller& uninstaller, FontActivator& engine,
                                                      const QStringList& files, const std::string& family,
                                                      bool backupFirst, const QString& backupFolder)
{
    Uninstall out;
    // All backups finish before any activation or file is touched. If the third of three fails,
    // two copies remain in the backup folder but every original is still installed and active.
    if (backupFirst) {
        for (const QString& path : files) {
            std::string backupPath;
            std::string error;
            if (!uninstaller.backupFontFile(path.toStdString(), backupFolder.toStdString(), backupPath, error)) {
                logError("Failed backing up font " + path.toStdString() + ": " + error);
                out.failure = "Backup failed, nothing was uninstalled: " + error;
                return out;
            }
        }
    }
    // The activations go first, so no link is left pointing at the Trash.
    std::vector<std::string> paths;
    for (const QString& path : files)
        paths.push_back(path.toStdString());
    // This covers every file, including those uninstallFontFile may refuse below, so the count can
    // be above zero even when nothing is removed.
    out.deactivated = Kernova::deactivateRemovedFiles(engine, paths);

    QStringList cacheFolders;
    std::string firstError;
    for (const QString& path : files) {
        std::string error;
        const auto result = uninstaller.uninstallFontFile(path.toStdString(), family, error);
        // One refusal does not end the loop. With three files and one refused, removed holds two,
        // failure stays empty, and the reason appears only in the log.
        if (result == SystemFontUninstaller::Result::Refused) {
            logError("Failed to uninstall style " + path.toStdString() + ": " + error);
            if (firstError.empty())
                firstError = error;
            continue;
        }
        // Also reached for KeptAsLibraryFont, so a listed file has left the system fonts but may
        // still be on disk.
        out.removed << path;
        // Only a trashed file changes what a font folder contains; each affected folder is
        // refreshed once.
        if (result == SystemFontUninstaller::Result::Trashed) {
            const QString folder = uninstaller.userFontFolderOf(path.toStdString());
            if (!folder.isEmpty() && !cacheFolders.contains(folder))
                cacheFolders << folder;
        }
    }
    if (out.removed.isEmpty()) {
        // The first refusal explains the failure; the general text covers an empty file list or a
        // refusal without a message.
        out.failure = firstError.empty() ? "Nothing could be uninstalled." : firstError;
        return out;
    }
    if (!cacheFolders.isEmpty()) {
        QString error;
        // The files are already gone by now, so a failed refresh is only logged and the uninstall
        // still counts as done.
        if (!Kernova::Platform::refreshFontconfigCache(cacheFolders, &error))
            logWarn("Font cache refresh after uninstalling " + family + " failed: " + error.toStdString());
    }
    return out;
}
