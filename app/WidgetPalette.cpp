/*
 * Translates theme tokens into a QPalette and keeps the application's palette in step with the
 * theme. followThemeInWidgets applies it once and again on each themeChanged, rebuilding the whole
 * palette from the theme's current values. A flag raised around the setPalette call lets
 * isApplyingOwnPalette tell that change from others.
 */
#include "app/WidgetPalette.h"

#include "app/Theme.h"

#include <QGuiApplication>

namespace {

// Qt announces an application palette change while setPalette runs, on the
// GUI thread; the palette is set nowhere else.
bool applyingOwnPalette = false;

void applyWidgetPalette(const Theme& theme)
{
    applyingOwnPalette = true;
    QGuiApplication::setPalette(widgetPaletteFor(theme));
    applyingOwnPalette = false;
}

}  // namespace

bool isApplyingOwnPalette()
{
    // True only for code that runs inside the setPalette call; a handler deferred to the event
    // loop would already read false.
    return applyingOwnPalette;
}

QPalette widgetPaletteFor(const Theme& theme)
{
    QPalette p;
    const auto both = [&p](QPalette::ColorRole role, const QColor& colour) {
        p.setColor(QPalette::Active, role, colour);
        p.setColor(QPalette::Inactive, role, colour);
    };
    // These roles get the same colour in all three groups, so a disabled widget differs only in
    // the four text roles set below.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, theme.bgSurface());
        p.setColor(group, QPalette::Base, theme.bgInput());
        p.setColor(group, QPalette::AlternateBase, theme.bgSubtle());
        p.setColor(group, QPalette::Button, theme.bgSubtle());
        p.setColor(group, QPalette::ToolTipBase, theme.tooltipBg());
        p.setColor(group, QPalette::ToolTipText, theme.textPrimary());
        p.setColor(group, QPalette::PlaceholderText, theme.textMuted());
        p.setColor(group, QPalette::Highlight, theme.selectionBg());
        p.setColor(group, QPalette::HighlightedText, theme.textPrimary());
        p.setColor(group, QPalette::Light, theme.bgHover());
        p.setColor(group, QPalette::Midlight, theme.bgHover());
        p.setColor(group, QPalette::Mid, theme.borderColor());
        p.setColor(group, QPalette::Dark, theme.borderColor());
        p.setColor(group, QPalette::Shadow, theme.dropShadow());
        p.setColor(group, QPalette::Link, theme.colorAccent());
    }
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        both(role, theme.textPrimary());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        p.setColor(QPalette::Disabled, role, theme.textDisabled());
    return p;
}

void followThemeInWidgets(Theme& theme)
{
    applyWidgetPalette(theme);
    // The lambda holds a reference, which stays valid because the connection ends with its sender,
    // the theme; qApp as context ends it if the application goes first.
    QObject::connect(&theme, &Theme::themeChanged, qApp, [&theme] { applyWidgetPalette(theme); });
}
