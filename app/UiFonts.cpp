/*
 * Registers the text fonts from the resources and searches the disk only if not one of them
 * registered. The folder chosen is kept in source, which also picks the log message. The
 * application font is set by family name last, whether or not a folder was found.
 */
#include "app/UiFonts.h"

#include "platform/Logger.h"
#include "render/ApplicationFontFile.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

namespace {

// The first entry doubles as the probe that tells whether a disk folder holds the fonts.
const char* const kTextFonts[] = {
    "PlusJakartaSans-Regular.ttf",
    "PlusJakartaSans-Medium.ttf",
    "PlusJakartaSans-SemiBold.ttf",
    "PlusJakartaSans-Bold.ttf",
};

int registerTextFontsFrom(const QString& folder)
{
    int registered = 0;
    for (const char* file : kTextFonts) {
        // A result of zero or more counts as registered; a file that fails is skipped and the rest
        // are still tried.
        if (Kernova::addApplicationFontFile(folder + QLatin1String(file)) >= 0)
            ++registered;
    }
    return registered;
}

}  // namespace

QString registerUiFonts(const QString& applicationDir)
{
    const QString resourceFolder = QStringLiteral(":/Assets/Fonts/");
    QString source;
    if (registerTextFontsFrom(resourceFolder) > 0)
        source = resourceFolder;
    Kernova::addApplicationFontFile(resourceFolder + QStringLiteral("MaterialIconsOutlined-Regular.otf"));

    if (source.isEmpty()) {
        const char* const candidates[] = {"/Assets/Fonts/", "/../Assets/Fonts/", "/../../Assets/Fonts/",
                                          "/../Kernova/Assets/Fonts/"};
        for (const char* rel : candidates) {
            // cleanPath drops the trailing slash, so it is put back before file names are
            // appended: /opt/app/bin with /../Assets/Fonts/ gives /opt/app/Assets/Fonts/.
            const QString folder = QDir::cleanPath(applicationDir + QLatin1String(rel)) + QLatin1Char('/');
            if (!QFile::exists(folder + QLatin1String(kTextFonts[0])))
                continue;
            registerTextFontsFrom(folder);
            source = folder;
            logInfo(("Loaded Plus Jakarta Sans fonts from disk: " + folder).toStdString());
            break;
        }
    }
    if (source.isEmpty())
        logWarn("Plus Jakarta Sans fonts could not be located; falling back to system typography.");
    else
        logInfo("Plus Jakarta Sans font family successfully registered as Primary UI Font.");

    QGuiApplication::setFont(QFont(QStringLiteral("Plus Jakarta Sans")));
    return source;
}
