#include "settings/FontSettingsController.h"

#include "platform/Logger.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QUrl>

namespace {

// A "file:///" URL becomes a local path; anything else is taken as a path.
QString localPathOf(const QString& path)
{
    return path.startsWith(QLatin1String("file:///")) ? QUrl(path).toLocalFile() : path;
}

}  // namespace

FontSettingsController::FontSettingsController(QObject* parent)
    : QObject(parent), m_settings(QStringLiteral("Kernova"), QStringLiteral("Kernova"))
{
}

QString FontSettingsController::themeMode() const
{
    return m_settings.value(QStringLiteral("Theme/Mode"), QStringLiteral("light")).toString();
}

QString FontSettingsController::customThemeJson() const
{
    return m_settings.value(QStringLiteral("Theme/CustomJson")).toString();
}

bool FontSettingsController::persistentRestore() const
{
    return m_settings.value(QStringLiteral("Activation/PersistentRestore"), true).toBool();
}

bool FontSettingsController::deactivateOnExit() const
{
    return m_settings.value(QStringLiteral("Activation/DeactivateOnExit"), false).toBool();
}

bool FontSettingsController::autoClearGoogleCacheOnExit() const
{
    return m_settings.value(QStringLiteral("Storage/AutoClearGoogleCacheOnExit"), false).toBool();
}

bool FontSettingsController::closeToTray() const
{
    return m_settings.value(QStringLiteral("Activation/CloseToTray"), true).toBool();
}

QString FontSettingsController::missingFontNotificationMode() const
{
    return m_settings.value(QStringLiteral("Activation/MissingFontNotificationMode"), QStringLiteral("toast"))
        .toString();
}

QString FontSettingsController::quickLightName() const
{
    return m_settings.value(QStringLiteral("Theme/QuickLightName"), QStringLiteral("Light Minimalist")).toString();
}

QString FontSettingsController::quickDarkName() const
{
    return m_settings.value(QStringLiteral("Theme/QuickDarkName"), QStringLiteral("Dark Graphite")).toString();
}

void FontSettingsController::setCatalogModel(FontCatalogModel* model)
{
    m_model = model;
}

void FontSettingsController::setImageProvider(FontColorImageProvider* provider)
{
    m_imageProvider = provider;
}

void FontSettingsController::setWarmupWorker(Kernova::SpecimenWarmupWorker* worker)
{
    m_warmupWorker = worker;
}

void FontSettingsController::showUnavailable(const QString& what)
{
    m_toastMessage = what + QStringLiteral(" is not available in this build.");
    m_showToast = true;
    emit toastChanged();
}

void FontSettingsController::clearGoogleFontsCache()
{
    logInfo("FontSettingsController: the Google Fonts cache is not part of this build yet; nothing to clear.");
}

void FontSettingsController::onEnterTrayMode(QWindow*) {}

void FontSettingsController::onExitTrayMode(QWindow*) {}

void FontSettingsController::restoreAppWindow(QWindow*) {}

void FontSettingsController::checkForUpdates(bool manual)
{
    if (manual)
        showUnavailable(QStringLiteral("Checking for updates"));
}

void FontSettingsController::startSelectiveUpdateDownload()
{
    showUnavailable(QStringLiteral("Downloading updates"));
}

void FontSettingsController::applyUpdateAndRestart()
{
    showUnavailable(QStringLiteral("Applying updates"));
}

bool FontSettingsController::captureDevScreenshot(QQuickItem*, double)
{
    return false;
}

QString FontSettingsController::getDevScreenshotDirectory() const
{
    return {};
}

void FontSettingsController::copyImageFileToClipboard(const QString& filePath, int targetWidth, int targetHeight)
{
    QImage image(localPathOf(filePath));
    if (image.isNull()) {
        logError(("Failed to read the image for the clipboard: " + filePath).toStdString());
        return;
    }
    if (targetWidth > 0 && targetHeight > 0 && image.size() != QSize(targetWidth, targetHeight))
        image = image.scaled(targetWidth, targetHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QGuiApplication::clipboard()->setImage(image);
}

void FontSettingsController::backupToCloud()
{
    showUnavailable(QStringLiteral("The cloud library"));
}

void FontSettingsController::saveThemePreference(const QString& mode, const QString& themeJson)
{
    const QString oldMode = themeMode();
    const QString oldJson = customThemeJson();
    m_settings.setValue(QStringLiteral("Theme/Mode"), mode);
    if (mode == QLatin1String("custom"))
        m_settings.setValue(QStringLiteral("Theme/CustomJson"), themeJson);
    if (customThemeJson() != oldJson)
        emit customThemeJsonChanged();
    if (themeMode() != oldMode || mode == QLatin1String("custom"))
        emit themeModeChanged();
}

void FontSettingsController::toggleQuickTheme()
{
    saveThemePreference(themeMode() == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark"),
                        QString());
}

void FontSettingsController::setQuickLightTheme(const QString& name, const QString& jsonString)
{
    m_settings.setValue(QStringLiteral("Theme/QuickLightName"), name);
    m_settings.setValue(QStringLiteral("Theme/QuickLightJson"), jsonString);
    emit quickThemesChanged();
}

void FontSettingsController::setQuickDarkTheme(const QString& name, const QString& jsonString)
{
    m_settings.setValue(QStringLiteral("Theme/QuickDarkName"), name);
    m_settings.setValue(QStringLiteral("Theme/QuickDarkJson"), jsonString);
    emit quickThemesChanged();
}

QString FontSettingsController::getThemesFolder() const
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString beside = appDir + QStringLiteral("/themes");
    if (QDir(beside).exists())
        return QDir::cleanPath(beside);
    const QString above = appDir + QStringLiteral("/../themes");
    if (QDir(above).exists())
        return QDir::cleanPath(above);
    QDir().mkpath(beside);
    return QDir::cleanPath(beside);
}

bool FontSettingsController::exportThemeToFile(const QString& path, const QString& text)
{
    const QString local = localPathOf(path);
    QFile f(local);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logError(("Failed to open file for theme export: " + local).toStdString());
        return false;
    }
    f.write(text.toUtf8());
    logInfo(("Theme exported successfully to: " + local).toStdString());
    return true;
}

QString FontSettingsController::importThemeFromFile(const QString& path)
{
    const QString local = localPathOf(path);
    QFile f(local);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    logInfo(("Theme imported successfully from: " + local).toStdString());
    return text;
}
