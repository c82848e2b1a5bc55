// The theme members of the settings controller: the stored theme choice, the
// light/dark pairing and the theme library.
#include "settings/FontSettingsController.h"

#include "platform/Logger.h"
#include "settings/SettingsFiles.h"
#include "settings/ThemeLibrary.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using namespace Kernova::Settings;

namespace {

QString localPathOf(const QString& path)
{
    return path.startsWith(QLatin1String("file:///")) ? QUrl(path).toLocalFile() : path;
}

constexpr const char* kFileFilters = "Kernova Theme Files (*.json);;All Files (*)";

}  // namespace

// Answers with the program's theme folder, while openThemesFolder() uses the user's. The result of
// mkpath() is not looked at, so the path comes back even when the folder could not be created.
QString FontSettingsController::getThemesFolder() const
{
    const QString folder = themeFolders().program;
    QDir().mkpath(folder);
    return folder;
}

// The reload comes before the signal, so a listener that asks for the themes on
// availableThemesChanged() gets the new list. Deleting, importing and saving a theme all end here
// once the file operation has succeeded.
void FontSettingsController::loadThemeLibrary()
{
    const qsizetype found = m_themeFiles.reload();
    emit availableThemesChanged();
    logInfo("FontSettingsController: Loaded " + std::to_string(found) + " themes into library.");
}

void FontSettingsController::refreshThemes()
{
    loadThemeLibrary();
    // The count is read after the reload above, so it is the new one.
    triggerToast(QStringLiteral("Theme library refreshed (%1 themes found)").arg(m_themeFiles.themes().size()));
}

void FontSettingsController::openThemesFolder()
{
    // The user's own folder: the one saves and imports go to.
    const QString folder = themeFolders().user;
    QDir().mkpath(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool FontSettingsController::deleteCustomTheme(const QString& filePath)
{
    const QString local = localPathOf(filePath);
    // The order matters: the short circuit means QFile::remove() never runs on a path that
    // isDeletableThemeFile() turned down. Both failures share one message, and the library is then
    // not reloaded.
    if (!isDeletableThemeFile(local, themeFolders()) || !QFile::remove(local)) {
        logError(("FontSettingsController: refused or failed to delete theme file: " + local).toStdString());
        triggerToast(QStringLiteral("Failed to delete theme file."));
        return false;
    }
    loadThemeLibrary();
    triggerToast(QStringLiteral("Theme deleted from library"));
    return true;
}

// Stores a copy of the theme in the user's folder and returns its JSON text as stored, with the
// final name. An empty string means nothing was imported. A missing or blank file gives that
// result silently, while an unreadable file, a bad format or a failed write is also logged and
// shown in a toast.
QString FontSettingsController::importAndSaveTheme(const QString& filePath)
{
    const QString local = localPathOf(filePath);
    const SettingsFileRead read = readSettingsFile(local, kThemeFileLimit);
    if (read.status == SettingsFileRead::Status::Missing)
        return {};
    if (read.status != SettingsFileRead::Status::Read) {
        logError(("Failed to open file for theme import: " + local).toStdString());
        triggerToast(QStringLiteral("Invalid theme JSON file format."));
        return {};
    }
    if (read.bytes.trimmed().isEmpty())
        return {};
    const std::optional<QJsonObject> parsed = parseThemeDocument(read.bytes);
    if (!parsed) {
        logError("FontSettingsController: Invalid theme format on import.");
        triggerToast(QStringLiteral("Invalid theme JSON file format."));
        return {};
    }
    QJsonObject doc = *parsed;
    QString name = doc.value(QLatin1String("name")).toString().trimmed();
    // The fallback name stops at the first dot, not the last: "Nord.dark.json" gives "Nord".
    if (name.isEmpty())
        name = QFileInfo(local).fileName().section(QLatin1Char('.'), 0, 0);
    if (isReservedThemeName(name))
        name += QStringLiteral(" (Imported)");
    // Both values replace what the file said, so an imported theme cannot present itself as built
    // in or keep a reserved name.
    doc.insert(QStringLiteral("name"), name);
    doc.insert(QStringLiteral("isBuiltIn"), false);
    const QString text = QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented));
    QString error;
    const QString written =
        writeThemeFile(themeFolders().user, themeFileBase(name, QStringLiteral("Imported_Theme")), doc, &error);
    if (written.isEmpty()) {
        logError(("FontSettingsController: could not store the imported theme: " + error).toStdString());
        triggerToast(QStringLiteral("Could not store the imported theme: ") + error);
        return {};
    }
    logInfo(("Theme imported successfully from: " + local + " into " + written).toStdString());
    loadThemeLibrary();
    return text;
}

// False means nothing was stored. No toast is shown in that case and only a failed write is
// logged, so the caller has to tell the user.
bool FontSettingsController::saveCurrentThemePreset(const QString& name, const QString& jsonContent)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || jsonContent.trimmed().isEmpty())
        return false;
    const std::optional<QJsonObject> parsed = parseThemeDocument(jsonContent.toUtf8());
    if (!parsed)
        return false;
    // A shipped theme's name would be shadowed by the shipped file.
    const QString stored = isReservedThemeName(trimmed) ? trimmed + QStringLiteral(" (Custom)") : trimmed;
    QJsonObject doc = *parsed;
    // The name inside the document and the file name below both come from the stored name, so they
    // keep matching when "(Custom)" was added. Any author given in the JSON is overwritten too.
    doc.insert(QStringLiteral("name"), stored);
    doc.insert(QStringLiteral("author"), QStringLiteral("Kernova User"));
    doc.insert(QStringLiteral("isBuiltIn"), false);
    QString error;
    const QString written =
        writeThemeFile(themeFolders().user, themeFileBase(stored, QStringLiteral("Custom_Theme")), doc, &error);
    if (written.isEmpty()) {
        logError(("FontSettingsController: could not save the theme preset: " + error).toStdString());
        return false;
    }
    logInfo(("Theme exported successfully to: " + written).toStdString());
    loadThemeLibrary();
    triggerToast(QStringLiteral("Saved preset '") + stored + QStringLiteral("' to library"));
    return true;
}

QString FontSettingsController::pickThemeExportPath()
{
    QString path;
    // A picker set on m_themeFiles takes the place of the dialog. The first pair of brackets
    // fetches the function, the second runs it.
    if (m_themeFiles.exportPicker()) {
        path = m_themeFiles.exportPicker()();
    } else {
        QFileDialog dialog(nullptr, QString(), QDir::homePath(), QString::fromLatin1(kFileFilters));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Typing "Mine" without an extension yields "Mine.json".
        dialog.setDefaultSuffix(QStringLiteral("json"));
        dialog.selectFile(QStringLiteral("Kernova-Theme.json"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    }
    if (path.isEmpty())
        return {};
    // Reached only with a non-empty path, so a cancelled dialog leaves the remembered choice as it
    // was.
    m_themeFiles.rememberChosenExport(path);
    return path;
}

// Cancelling gives an empty string. Unlike the export picker, this one remembers nothing.
QString FontSettingsController::pickThemeImportPath()
{
    return QFileDialog::getOpenFileName(nullptr, QString(), QDir::homePath(), QString::fromLatin1(kFileFilters));
}

QString FontSettingsController::pickColor(const QString& initialHex)
{
    // The custom colour slots of the dialog are process-wide in Qt, so they
    // stay for the run.
    QColor initial(initialHex);
    // Text that Qt cannot parse as a colour, such as an empty string, opens the dialog on white.
    if (!initial.isValid())
        initial = Qt::white;
    const QColor chosen = QColorDialog::getColor(initial, nullptr, QString());
    if (!chosen.isValid())
        return {};
    // Each channel is padded to two hex digits, so red 255, green 10, blue 0 gives "#ff0a00" and
    // not "#ffa0". Alpha is not part of the result.
    return QStringLiteral("#%1%2%3")
        .arg(chosen.red(), 2, 16, QLatin1Char('0'))
        .arg(chosen.green(), 2, 16, QLatin1Char('0'))
        .arg(chosen.blue(), 2, 16, QLatin1Char('0'));
}

void FontSettingsController::setThemeMode(const QString& mode)
{
    // The signal depends on the result of setMode(), whereas saveThemePreference() emits without a
    // condition.
    if (m_theme.setMode(mode))
        emit themeModeChanged();
}

void FontSettingsController::setCustomThemeJson(const QString& json)
{
    if (m_theme.setCustomJson(json))
        emit customThemeJsonChanged();
}

// Mode and custom JSON are handed over in one call before either signal goes out, so a listener to
// the first signal does not meet a new mode with old JSON.
void FontSettingsController::saveThemePreference(const QString& mode, const QString& customJson)
{
    m_theme.save(mode, customJson);
    emit themeModeChanged();
    emit customThemeJsonChanged();
}

// The light and dark setters share one signal, so its listeners have to read both halves of the
// pairing again.
void FontSettingsController::setQuickLightTheme(const QString& name, const QString& jsonString)
{
    m_theme.setQuickLight(name, jsonString);
    emit quickSwitchPairingChanged();
}

void FontSettingsController::setQuickDarkTheme(const QString& name, const QString& jsonString)
{
    m_theme.setQuickDark(name, jsonString);
    emit quickSwitchPairingChanged();
}

void FontSettingsController::toggleQuickTheme()
{
    // toggled() supplies the next mode and its JSON together, and passing them through
    // saveThemePreference() gives a quick switch the same saving and signals as an explicit
    // choice.
    const ThemeChoice::Applied next = m_theme.toggled();
    saveThemePreference(next.mode, next.customJson);
}
