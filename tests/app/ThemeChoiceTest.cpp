/*
 * Checks how a stored mode and theme document become the live theme, and when the desktop's scheme
 * may replace it.
 */
#include "app/Theme.h"
#include "app/ThemeChoice.h"

#include <QSettings>
#include <gtest/gtest.h>

TEST(ThemeChoice, StoredModes)
{
    const QString night = R"({"name": "Night", "colors": {"canvas": "#111111", "surface": "#222222", "border": "#333333", "text": "#eeeeee", "textMuted": "#999999", "accent": "#ff0000"}})";
    struct Case { const char* name; QString mode; QString doc; const char* expectMode; const char* expectName; };
    // A custom mode whose document is empty or cut short ("{") ends on the light preset, not on
    // the theme that was there before.
    const Case cases[] = {
        {"dark", "dark", {}, "dark", "Dark Graphite"},
        {"light", "light", {}, "light", "Light Minimalist"},
        {"custom", "custom", night, "custom", "Night"},
        {"custom without a document", "custom", {}, "light", "Light Minimalist"},
        {"custom with a broken document", "custom", "{", "light", "Light Minimalist"},
        // The test platform's palette is light and no desktop portal answers.
        {"anything else follows the desktop", "system", {}, "light", "Light Minimalist"},
        {"capitals are another value", "Dark", {}, "light", "Light Minimalist"},
    };
    for (const auto& c : cases) {
        Theme t;
        // No row expects the name "Before", so a call that left the theme untouched fails in every
        // case.
        t.applyCustomTheme(QColor("#123456"), QColor("#123456"), QColor("#123456"), QColor("#123456"),
                           QColor("#123456"), QColor("#123456"), "Before");
        applyThemeChoice(t, c.mode, c.doc);
        EXPECT_EQ(t.themeMode(), c.expectMode) << c.name;
        EXPECT_EQ(t.themeName(), c.expectName) << c.name;
    }
}

TEST(ThemeChoice, DesktopChangesApplyOnlyWithoutAStoredChoice)
{
    QSettings settings(QStringLiteral("Kernova"), QStringLiteral("Kernova"));
    // A mode left over from an earlier run would count as a stored choice and break the first
    // expectation.
    settings.remove(QStringLiteral("Theme/Mode"));
    settings.sync();
    Theme t;
    t.setPreset("dark");
    followSystemColorScheme(t);
    EXPECT_EQ(t.themeMode(), "light") << "no stored choice: follows the (light) desktop";

    settings.setValue(QStringLiteral("Theme/Mode"), QStringLiteral("dark"));
    settings.sync();
    // Dark differs from the light desktop, so wrongly following the desktop would show here as
    // "light".
    t.setPreset("dark");
    followSystemColorScheme(t);
    EXPECT_EQ(t.themeMode(), "dark") << "a stored choice wins";
    // EXPECT failures do not return early, so this removal still runs after one.
    settings.remove(QStringLiteral("Theme/Mode"));
}
