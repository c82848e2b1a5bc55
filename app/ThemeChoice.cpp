/*
 * Turns the stored mode and custom document into one call path on the palette, applyThemeChoice,
 * while desktop changes bypass it and sync directly when no mode is stored.
 */
#include "app/ThemeChoice.h"
#include "platform/ProgramSettings.h"

#include "app/Theme.h"
#include "settings/SettingsFiles.h"
#include "settings/SettingsStore.h"

#include <QSettings>

void applyThemeChoice(Theme& theme, const QString& mode, const QString& customThemeJson)
{
    if (mode == QLatin1String("dark")) {
        theme.setPreset(QStringLiteral("dark"));
    } else if (mode == QLatin1String("light")) {
        theme.setPreset(QStringLiteral("light"));
    } else if (mode == QLatin1String("custom")) {
        // The emptiness test comes first so that loadFromJson is not called without a document.
        if (customThemeJson.isEmpty() || !theme.loadFromJson(customThemeJson))
            theme.setPreset(QStringLiteral("light"));
    } else {
        theme.syncWithSystem();
    }
}

void followSystemColorScheme(Theme& theme)
{
    Kernova::Platform::ProgramSettings settings;
    // Presence of the key decides, not its value: a stored "light" blocks the sync although it
    // equals the startup default.
    if (!settings.contains(QLatin1String(Kernova::Settings::keys::ThemeMode)))
        theme.syncWithSystem();
}

void applyStoredThemeChoice(Theme& theme)
{
    // A damaged store is kept aside before anything reads it.
    Kernova::Settings::screenSettingsStore(Kernova::Settings::settingsStorePath());
    const Kernova::Settings::SettingsStore store;
    applyThemeChoice(theme, store.text(Kernova::Settings::keys::ThemeMode, QStringLiteral("light")),
                     store.text(Kernova::Settings::keys::ThemeCustomJson, QString()));
}
