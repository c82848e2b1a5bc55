#pragma once

#include <QString>
#include <QStringList>

namespace Kernova::Connectors {

// Windows design applications run here inside Wine-compatible prefixes: a
// prefix is a folder holding "system.reg" and "drive_c". This maps the
// Windows places the connectors look at (registry, drives, per-user
// folders) onto one prefix's folders. Paths use "/".
class WinePrefix {
public:
    explicit WinePrefix(const QString& root);

    static bool isPrefix(const QString& folder);

    // Every prefix found, each once (by its canonical path): $WINEPREFIX,
    // ~/.wine, the folders under ~/.local/share/wineprefixes, Bottles' two
    // bottle folders and ~/.cxoffice, then `extra` (the setting
    // "hostConnectors/extraPrefixes").
    static QStringList findPrefixes(const QString& home, const QString& winePrefixVariable, const QStringList& extra);

    QString root() const { return m_root; }
    QString systemRegistry() const { return m_root + QStringLiteral("/system.reg"); }
    QString userRegistry() const { return m_root + QStringLiteral("/user.reg"); }

    // Each drive's root ("dosdevices/<letter>:"), canonical, in letter order.
    // Only the two-character drive links count (not "c::" device links).
    QStringList driveRoots() const;
    // The Linux path of a Windows path ("C:\Program Files\..." or with "/"),
    // through the drive's dosdevices link ("C:" without one: drive_c). Empty
    // for any other form, or one with a ".." part: registry values are data,
    // and never lead outside the drive they name.
    QString translate(const QString& windowsPath) const;
    // The users' home folders, drive_c/users/<user>, other than "Public".
    QStringList userHomes() const;

private:
    QString driveRoot(QChar letter) const;

    QString m_root;
};

}  // namespace Kernova::Connectors
