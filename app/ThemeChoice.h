#pragma once

#include <QString>

class Theme;

// The stored theme choice applied to the palette: "dark" and "light" pick a
// preset, "custom" loads the theme document (the light preset when it is
// empty or rejected), anything else follows the desktop's light/dark setting.
void applyThemeChoice(Theme& theme, const QString& mode, const QString& customThemeJson);

// Called when the desktop's colour scheme changes: the palette follows it only
// while the user has never chosen a theme (no "Theme/Mode" setting stored).
void followSystemColorScheme(Theme& theme);

// The choice stored in the settings store applied before any controller
// exists, so the splash already shows the user's theme.
void applyStoredThemeChoice(Theme& theme);
