/*
 * Names the keys of the persistent settings and gives typed access to them. The typed readers all
 * go through value(), which asks the object's own ProgramSettings member, and only convert what it
 * returns. Writing is static and uses a separate store object, so a reader stays const and saving
 * needs no instance. No defaults are kept here: the caller passes a fallback with each read.
 */
#pragma once

#include "platform/ProgramSettings.h"

#include <QSettings>
#include <QString>
#include <QVariant>

// The persistent settings store: organisation and application "Kernova" in
// the native format ($XDG_CONFIG_HOME/Kernova/Kernova.conf).
namespace Kernova::Settings {

namespace keys {
// The part before the slash is the group: this key is ScrollSpeed under [Performance] in the INI
// text.
inline constexpr const char* ScrollSpeed = "Performance/ScrollSpeed";
inline constexpr const char* SmoothScrolling = "Performance/SmoothScrolling";
inline constexpr const char* MemoryCacheLimitMb = "Performance/MemoryCacheLimitMb";
inline constexpr const char* AutoClearGoogleCacheOnExit = "Storage/AutoClearGoogleCacheOnExit";
inline constexpr const char* EnableGoogleFonts = "General/EnableGoogleFonts";
inline constexpr const char* PersistentRestore = "Activation/PersistentRestore";
inline constexpr const char* DeactivateOnExit = "Activation/DeactivateOnExit";
inline constexpr const char* CloseToTray = "Activation/CloseToTray";
inline constexpr const char* DefaultDuration = "Activation/DefaultDuration";
inline constexpr const char* MissingFontNotificationMode = "Activation/MissingFontNotificationMode";
inline constexpr const char* AutoActivateDocFonts = "Activation/AutoActivateDocFonts";
inline constexpr const char* WindowsStartupHelper = "Activation/WindowsStartupHelper";
inline constexpr const char* ThemeMode = "Theme/Mode";
inline constexpr const char* ThemeCustomJson = "Theme/CustomJson";
inline constexpr const char* QuickLightName = "Theme/QuickLightName";
inline constexpr const char* QuickLightJson = "Theme/QuickLightJson";
inline constexpr const char* QuickDarkName = "Theme/QuickDarkName";
inline constexpr const char* QuickDarkJson = "Theme/QuickDarkJson";
inline constexpr const char* ShowSidebarGreeting = "Appearance/ShowSidebarGreeting";
inline constexpr const char* DefaultPreviewSize = "General/DefaultPreviewSize";
inline constexpr const char* AutoSyncFolders = "Library/AutoSyncFolders";
}  // namespace keys

// Reads typed values; a number that does not parse reads as 0.
class SettingsStore {
public:
    SettingsStore() = default;

    // Text from the file is false when it is empty, "0" or "false" in any case; other text is
    // true.
    bool boolean(const char* key, bool fallback) const { return value(key, fallback).toBool(); }
    // The fallback covers only an absent key: a stored "abc" gives 0, not the fallback.
    int integer(const char* key, int fallback) const { return value(key, fallback).toInt(); }
    double real(const char* key, double fallback) const { return value(key, fallback).toDouble(); }
    QString text(const char* key, const QString& fallback) const { return value(key, fallback).toString(); }

    // Writes one key through a fresh store object and puts it on disk; a
    // failure is logged.
    static void write(const char* key, const QVariant& value);

private:
    QVariant value(const char* key, const QVariant& fallback) const
    {
        return m_settings.value(QLatin1String(key), fallback);
    }
    Kernova::Platform::ProgramSettings m_settings;
};

}  // namespace Kernova::Settings
