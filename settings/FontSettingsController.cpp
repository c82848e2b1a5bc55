#include "settings/FontSettingsController.h"

#include "catalog/GoogleFontsSwitch.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "settings/SettingsFiles.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>

namespace {

// A "file:///" URL becomes a local path; anything else is taken as a path.
QString localPathOf(const QString& path)
{
    return path.startsWith(QLatin1String("file:///")) ? QUrl(path).toLocalFile() : path;
}

// Whether `dir` is `root` or lies inside it (whole path components).
bool isInside(const QString& dir, const QString& root)
{
    const QString d = QDir::cleanPath(dir);
    const QString r = QDir::cleanPath(root);
    return d == r || d.startsWith(r + QLatin1Char('/'));
}

}  // namespace

FontSettingsController::StoreScreen::StoreScreen()
{
    Kernova::Settings::screenSettingsStore(Kernova::Settings::settingsStorePath());
}

// The JSON documents the QML views keep through this controller. Unlike a
// theme file the user picks, these belong to the program: one that cannot be
// used is kept aside (and the view starts from its defaults) instead of being
// replaced at the next save.
bool FontSettingsController::isOwnStateDocument(const QString& localPath) const
{
    const QFileInfo info(localPath);
    const QString name = info.fileName();
    if (name != QLatin1String("shortcuts_config.json") && name != QLatin1String("font_licenses.json"))
        return false;
    const QString dir = info.absolutePath();
    const QString appDir = QCoreApplication::applicationDirPath();
    return isInside(dir, QString::fromStdString(Kernova::Platform::configDirectory().string()))
        || isInside(dir, QString::fromStdString(Kernova::Platform::defaultDataDirectory().string()))
        || isInside(dir, appDir + QStringLiteral("/themes")) || isInside(dir, appDir + QStringLiteral("/../themes"));
}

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

bool FontSettingsController::enableGoogleFonts() const
{
    return m_settings.value(QStringLiteral("General/EnableGoogleFonts"), true).toBool();
}

void FontSettingsController::setEnableGoogleFonts(bool enabled)
{
    if (enabled == enableGoogleFonts())
        return;
    m_settings.setValue(QStringLiteral("General/EnableGoogleFonts"), enabled);
    m_settings.sync();
    emit enableGoogleFontsChanged();
    if (m_model)
        m_model->setGoogleFontsEnabled(enabled);
    m_toastMessage = enabled ? QStringLiteral("Google Fonts catalog enabled")
                             : QStringLiteral("Google Fonts catalog disabled (100% Offline mode)");
    m_showToast = true;
    emit toastChanged();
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

void FontSettingsController::setCatalogModel(GoogleFontsSwitch* model)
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
    const bool own = isOwnStateDocument(local);
    if (own)
        QDir().mkpath(QFileInfo(local).absolutePath());
    // Written whole and renamed over the old file, so a failed write never
    // leaves half a document.
    QSaveFile f(local);
    if (!f.open(QIODevice::WriteOnly)) {
        logError(("Failed to open file for theme export: " + local).toStdString());
        return false;
    }
    f.write(text.toUtf8());
    if (!f.commit()) {
        logError(("Failed to write file for theme export: " + local + " (" + f.errorString() + ")").toStdString());
        return false;
    }
    // The views' own documents are saved on every change; only an exported
    // theme is worth a line in the log.
    if (own)
        logDebug(("Settings: saved " + local).toStdString());
    else
        logInfo(("Theme exported successfully to: " + local).toStdString());
    return true;
}

QString FontSettingsController::importThemeFromFile(const QString& path)
{
    using Kernova::Settings::SettingsFileRead;
    const QString local = localPathOf(path);
    const bool own = isOwnStateDocument(local);
    const SettingsFileRead read = Kernova::Settings::readSettingsFile(local);
    QString reason;
    QString text;
    switch (read.status) {
    case SettingsFileRead::Status::Missing:
        return {};
    case SettingsFileRead::Status::Unreadable:
        logError(("Failed to open file for theme import: " + local).toStdString());
        return {};
    case SettingsFileRead::Status::TooLarge:
        reason = QStringLiteral("is %1 bytes, far beyond any real settings file").arg(read.size);
        break;
    case SettingsFileRead::Status::Read: {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder(read.bytes);
        if (decoder.hasError()) {
            reason = QStringLiteral("is not UTF-8 text");
            text.clear();
        } else if (own && !text.trimmed().isEmpty() && !QJsonDocument::fromJson(read.bytes).isObject()) {
            reason = QStringLiteral("is not a JSON object");
            text.clear();
        }
        break;
    }
    }
    if (!reason.isEmpty()) {
        if (!own) {
            logError(("Theme import refused: " + local + " " + reason + ".").toStdString());
            return {};
        }
        const QString aside = Kernova::Settings::keepFileAside(local);
        logWarn(("Settings: " + local + " " + reason + "; "
                 + (aside.isEmpty() ? QStringLiteral("it could not be kept aside")
                                    : QStringLiteral("kept aside as ") + aside)
                 + ". Defaults are used.")
                    .toStdString());
        return {};
    }
    if (own)
        logDebug(("Settings: read " + local).toStdString());
    else
        logInfo(("Theme imported successfully from: " + local).toStdString());
    return text;
}
