#pragma once

#include "catalog/model/FontItem.h"
#include "catalog/systemfonts/SystemFontUninstaller.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class FontActivator;
class WindowsFontProtection;

// The catalogue's system fonts, on the GUI thread: the fonts the user hid
// (kept in the program's settings and in the process-wide set the row
// builder reads), the services uninstalling uses, and the steps of an
// uninstall. The model reloads its rows and emits the signals.
class CatalogSystemFonts {
public:
    // --- Hidden fonts (names trimmed and lower-cased)
    // Reads the stored list into this set and the shared one.
    void load();
    // Each false when it changed nothing (an empty name, say); the list is
    // stored when it changed.
    bool hide(const QString& familyOrPostscript);
    bool unhide(const QString& familyOrPostscript);
    void clear();
    bool isHidden(const QString& familyOrPostscript) const;
    QStringList hidden() const;

    // --- Uninstalling
    void setUninstallServices(const SystemFontUninstaller::Services& services);
    // The uninstaller over the services set (the desktop's by default),
    // with `database` when they name none.
    SystemFontUninstaller uninstaller(Kernova::FontDatabase* database, const WindowsFontProtection* protection) const;
    // Whether the library holds a non-system copy of the row's family:
    // hasCopy, libraryPath, isProtected, family.
    static QVariantMap libraryStatus(const FontItem& row, const SystemFontUninstaller& uninstaller);
    // The files an uninstall of the row removes, each once (a collection's
    // face names its whole file).
    static QStringList filesOf(const FontItem& row);
    // Why an uninstall of `family` must not start, checked before anything
    // is backed up or moved; none when it may.
    static std::optional<std::string> refusal(const SystemFontUninstaller& uninstaller, const std::string& family,
                                              const QStringList& files, bool backupFirst, const QString& backupFolder);

    // What an uninstall did: the files that went (none, with the message
    // why), and how many activations ended with them.
    struct Uninstall {
        QStringList removed;
        std::string failure;
        int deactivated = 0;
    };
    // Backs the files up when asked (stopping at the first failure), ends
    // their activations, uninstalls each and refreshes the font cache of the
    // user folders that lost files. Plain code for a worker.
    static Uninstall run(const SystemFontUninstaller& uninstaller, FontActivator& engine, const QStringList& files,
                         const std::string& family, bool backupFirst, const QString& backupFolder);

private:
    void store() const;

    QSet<QString> m_hidden;
    std::shared_ptr<const SystemFontUninstaller::Services> m_uninstallServices;
};
