/*
 * Finds Wine prefixes on disk and maps Windows paths to Linux paths inside one of them.
 * findPrefixes() gathers candidates in order of precedence and keeps those that isPrefix()
 * accepts. translate() and driveRoots() both go through driveRoot(), so they agree on which drives
 * exist. An object holds only its root folder and looks at the disk anew on each call.
 */
#include "connectors/WinePrefix.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace Kernova::Connectors {

WinePrefix::WinePrefix(const QString& root)
{
    // Canonical, like the drive roots, so the paths found below it share
    // their beginning whichever way the prefix was named.
    const QString canonical = QFileInfo(root).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist; the cleaned name is kept then.
    m_root = canonical.isEmpty() ? QDir::cleanPath(root) : canonical;
}

bool WinePrefix::isPrefix(const QString& folder)
{
    return QFileInfo(folder + QStringLiteral("/system.reg")).isFile()
        && QFileInfo(folder + QStringLiteral("/drive_c")).isDir();
}

QStringList WinePrefix::findPrefixes(const QString& home, const QString& winePrefixVariable, const QStringList& extra)
{
    QStringList candidates;
    if (!winePrefixVariable.isEmpty())
        candidates << winePrefixVariable;
    candidates << home + QStringLiteral("/.wine");
    const QStringList parents = {home + QStringLiteral("/.local/share/wineprefixes"),
                                 home + QStringLiteral("/.local/share/bottles/bottles"),
                                 home + QStringLiteral("/.var/app/com.usebottles.bottles/data/bottles/bottles"),
                                 home + QStringLiteral("/.cxoffice")};
    for (const QString& parent : parents) {
        const QDir dir(parent);
        if (!dir.exists())
            continue;
        QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        // Sorted so that the prefixes come out in a steady order.
        names.sort();
        for (const QString& name : names)
            candidates << dir.filePath(name);
    }
    candidates << extra;

    QStringList prefixes;
    QSet<QString> seen;
    for (const QString& candidate : candidates) {
        // An empty candidate would otherwise be tested as "/system.reg" and "/drive_c" at the top
        // of the file system.
        if (candidate.isEmpty() || !isPrefix(candidate))
            continue;
        const QString canonical = QFileInfo(candidate).canonicalFilePath();
        // Two names that lead to the same folder through links give one entry, at the place of the
        // first.
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen.insert(canonical);
        prefixes << canonical;
    }
    return prefixes;
}

QString WinePrefix::driveRoot(QChar letter) const
{
    const QString link = m_root + QStringLiteral("/dosdevices/") + letter.toLower() + QLatin1Char(':');
    const QFileInfo info(link);
    // Both tests follow the link, so a dangling one counts as no drive; for "c" the search then
    // goes on to drive_c.
    if (info.exists() && info.isDir())
        return info.canonicalFilePath();
    if (letter.toLower() == QLatin1Char('c') && QFileInfo(m_root + QStringLiteral("/drive_c")).isDir())
        return QFileInfo(m_root + QStringLiteral("/drive_c")).canonicalFilePath();
    return {};
}

// Two letters linked to the same folder give that folder twice.
QStringList WinePrefix::driveRoots() const
{
    QStringList roots;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const QString root = driveRoot(QLatin1Char(letter));
        if (!root.isEmpty())
            roots << root;
    }
    return roots;
}

QString WinePrefix::translate(const QString& windowsPath) const
{
    QString path = windowsPath.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Accepts only an ASCII letter and a colon at the start, so network paths such as
    // "\\server\share" give an empty result.
    if (path.size() < 2 || !path.at(0).isLetter() || path.at(0).unicode() > 0x7F || path.at(1) != QLatin1Char(':'))
        return {};
    // Refuses "C:name", which Windows reads relative to the current folder of that drive.
    if (path.size() > 2 && path.at(2) != QLatin1Char('/'))
        return {};
    // Skips "C:/" and drops empty parts, so doubled slashes do no harm. A bare "C:" leaves no
    // parts and gives the drive root.
    const QStringList parts = path.mid(3).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return {};
    }
    const QString root = driveRoot(path.at(0));
    if (root.isEmpty())
        return {};
    if (parts.isEmpty())
        return root;
    // A drive linked to "/" would otherwise give two leading slashes: "Z:\home\a" becomes
    // "/home/a". The path is not checked for existence, and its parts keep their case.
    return (root == QLatin1String("/") ? QString() : root) + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QStringList WinePrefix::userHomes() const
{
    // Without this folder the list of names is empty, and so is the result.
    const QDir users(m_root + QStringLiteral("/drive_c/users"));
    QStringList names = users.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    QStringList homes;
    for (const QString& name : names) {
        if (name.compare(QLatin1String("Public"), Qt::CaseInsensitive) != 0)
            homes << users.filePath(name);
    }
    return homes;
}

}  // namespace Kernova::Connectors
