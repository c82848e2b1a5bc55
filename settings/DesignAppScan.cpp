/*
 * Finds running design applications by walking the process directories, cutting each command line
 * down to its program name and matching that against fixed names. The per-process results are
 * merged into one set of flags; nothing is kept between scans.
 */
#include "settings/DesignAppScan.h"

#include <QDir>
#include <QFile>

namespace Kernova::Settings {

QString commandBaseName(const QByteArray& cmdline)
{
    // Arguments are separated by null bytes; without one, the whole text is the first argument.
    const int end = cmdline.indexOf('\0');
    const QString argv0 = QString::fromUtf8(end < 0 ? cmdline : cmdline.left(end));
    // lastIndexOf() gives -1 when a separator is absent, so a bare name is kept whole from
    // position 0, and "C:\Apps\Photoshop.exe" gives "Photoshop.exe".
    const int slash = std::max(argv0.lastIndexOf(QLatin1Char('/')), argv0.lastIndexOf(QLatin1Char('\\')));
    return argv0.mid(slash + 1);
}

DesignApps designAppsOf(const QString& baseName)
{
    DesignApps apps{};
    const auto is = [&](const char* name) { return baseName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    apps[0] = is("Illustrator.exe");
    apps[1] = is("Photoshop.exe");
    apps[2] = is("InDesign.exe");
    apps[3] = is("AfterFX.exe");
    // Three programs share this one flag.
    apps[4] = is("Designer.exe") || is("Photo.exe") || is("Publisher.exe");
    apps[5] = is("Figma.exe");
    return apps;
}

std::optional<DesignApps> scanDesignApps(const QString& procRoot)
{
    QDir proc(procRoot);
    if (!proc.exists())
        return std::nullopt;
    DesignApps found{};
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        // The process list also holds directories that are not processes; only those named by a
        // number are.
        if (!numeric)
            continue;
        QFile file(proc.filePath(entry + QStringLiteral("/cmdline")));
        // A process can end between the listing and this point, so a failed open just skips it.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // argv[0] is all that is looked at; a path is never longer than this.
        const DesignApps apps = designAppsOf(commandBaseName(file.read(8192)));
        for (size_t i = 0; i < found.size(); ++i)
            found[i] = found[i] || apps[i];
    }
    return found;
}

}  // namespace Kernova::Settings
