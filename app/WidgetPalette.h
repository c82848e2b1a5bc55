#pragma once

#include <QPalette>

class Theme;

// The few widget dialogs the program opens (choosing a folder or a file) take
// the colours of the theme, light or dark, like the views around them.
QPalette widgetPaletteFor(const Theme& theme);

// Applies the theme's palette to the application now and after every change
// of the theme.
void followThemeInWidgets(Theme& theme);

// True while the program itself sets the application palette: the palette
// change Qt announces then is ours, not the desktop's.
bool isApplyingOwnPalette();
