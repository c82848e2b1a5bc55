#pragma once

// Uninstalls installed fonts as this desktop allows: a font the user
// installed (in ~/.local/share/fonts or ~/.fonts) goes to the Trash and
// leaves the catalogue; a font in a root-owned system folder belongs to the
// system's packages and is refused, never elevated; any other file stays
// where it is and becomes an ordinary library font. Paths are compared
// canonically and by whole components. Stateless apart from its services.

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class WindowsFontProtection;
namespace Kernova {
class FontDatabase;
}

class SystemFontUninstaller {
public:
    struct Services {
        Kernova::FontDatabase* database = nullptr;
        // The fonts the operating system protects, never uninstalled; none:
        // no font is protected. Must outlive the uninstaller.
        const WindowsFontProtection* protection = nullptr;
        // Empty: the platform's user font folders.
        QStringList userFontFolders;
        // Empty: the desktop's Trash.
        std::function<bool(const QString& path, QString* error)> moveToTrash;
    };
    explicit SystemFontUninstaller(Services services);

    // A non-system copy of the family in the library (Regular-like style
    // names are no hint).
    bool findLibraryCopy(const std::string& nameHint, const std::string& family, std::string& libraryPath) const;

    // Copies the file into `destinationFolder` (created with its parents)
    // under its own name, or the next free one: a file already there is
    // never replaced.
    bool backupFontFile(const std::string& source, const std::string& destinationFolder, std::string& backupPath,
                        std::string& error) const;

    enum class Result { Refused, Trashed, KeptAsLibraryFont };
    // Uninstalls one file of `family`; Refused sets `error`.
    Result uninstallFontFile(const std::string& path, const std::string& family, std::string& error) const;

    bool isInSystemFontFolder(const std::string& path) const;
    // The user font folder holding the file (canonical), or empty.
    QString userFontFolderOf(const std::string& path) const;

private:
    Services m_services;
};
