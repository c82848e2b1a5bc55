/*
 * Holds the current theme as a mode, a name and six core colours, and derives the other
 * theme-dependent colours from them on each call, so nothing derived can go stale. Whether a theme
 * counts as dark is worked out from the canvas colour, not from the mode text, so custom themes
 * get the right variants too. Presets, the desktop's preference and imported JSON replace the
 * whole set and then emit the full list of signals; the single-colour setters store one value and
 * emit only if it changed. Exported JSON can be read back by the import, which changes nothing
 * unless all six colours parse.
 */
#include "app/Theme.h"

#include "platform/Wording.h"

#include <cmath>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <algorithm>

namespace {

// Plain string literals keep the presets constexpr; the colours are parsed into QColor only when a
// preset is applied.
struct Preset {
    const char* mode;
    const char* name;
    const char* canvas;
    const char* surface;
    const char* border;
    const char* text;
    const char* muted;
    const char* accent;
};

// The constructor starts from this preset, and setPreset() falls back to it for any mode other
// than "dark".
constexpr Preset kLight{"light", "Light Minimalist", "#f8fafc", "#ffffff", "#e2e8f0",
                        "#0f172a", "#64748b", "#ff6b00"};
constexpr Preset kDark{"dark", "Dark Graphite", "#0b0d11", "#161922", "#262b38",
                       "#f3f4f6", "#8f97a8", "#ff7a1a"};

// The weights add up to 1, so the result stays within 0..1, and green counts most. #ff6b00 gives
// 0.299 + 0.587 * 0.42 + 0, about 0.545. The alpha channel plays no part.
double perceivedLuminance(const QColor& c)
{
    return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF();
}

// Channels multiplied by the factors and clamped to 0..1; always opaque.
QColor scaled(const QColor& c, double r, double g, double b)
{
    return QColor::fromRgbF(std::clamp(c.redF() * r, 0.0, 1.0), std::clamp(c.greenF() * g, 0.0, 1.0),
                            std::clamp(c.blueF() * b, 0.0, 1.0), 1.0);
}

// A factor above 1 lightens and one below 1 darkens. Since this multiplies, a channel at 0 stays
// 0: a pure black surface gets no lighter shades from it.
QColor scaled(const QColor& c, double k)
{
    return scaled(c, k, k, k);
}

// The weights are not normalised: they should add up to 1, or the result comes out darker or
// lighter than both inputs would suggest.
QColor mixed(const QColor& a, double wa, const QColor& b, double wb)
{
    return QColor::fromRgbF(std::clamp(a.redF() * wa + b.redF() * wb, 0.0, 1.0),
                            std::clamp(a.greenF() * wa + b.greenF() * wb, 0.0, 1.0),
                            std::clamp(a.blueF() * wa + b.blueF() * wb, 0.0, 1.0), 1.0);
}

// Takes its colour by value, so the theme's stored colour keeps its own alpha. The given alpha
// replaces the old one rather than multiplying it.
QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(a);
    return c;
}

// QML's own text form of a colour: "#RRGGBB", or "#AARRGGBB" when not opaque.
QString hexForm(const QColor& c)
{
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper();
}

// A JSON string's contents: quotation marks, backslashes and control
// characters escaped.
QString jsonStringContents(const QString& s)
{
    // Returns the contents without the surrounding quotation marks; exportToJson() writes those
    // itself.
    QString out;
    out.reserve(s.size());
    for (const QChar ch : s) {
        switch (ch.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (ch.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    return out;
}

// The desktop portal's colour-scheme preference, when a portal answers.
std::optional<uint> portalColorScheme()
{
    // An empty result means "no answer" and covers a missing bus, an error reply, a timeout and a
    // value that is not a number. systemPrefersDark() then decides by the palette.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage msg = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    msg << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // A short bound: this runs on the GUI thread during start-up.
    const QDBusMessage reply = bus.call(msg, QDBus::Block, 300);
    // A timeout or a missing service comes back as an error message, not as a reply, so the type
    // is checked before the arguments are read.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariant v = reply.arguments().first();
    // Read() wraps the value in a variant, sometimes twice.
    for (int i = 0; i < 3 && v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        v = v.value<QDBusVariant>().variant();
    // toUInt() returns 0 on failure, which is also a possible setting, so only the flag tells the
    // two apart.
    bool ok = false;
    const uint value = v.toUInt(&ok);
    return ok ? std::optional<uint>(value) : std::nullopt;
}

}  // namespace

// Starts with the light preset without emitting anything; a caller that wants the desktop's scheme
// has to call syncWithSystem() afterwards.
Theme::Theme(QObject* parent)
    : QObject(parent),
      m_mode(kLight.mode), m_name(kLight.name), m_canvas(kLight.canvas), m_surface(kLight.surface),
      m_border(kLight.border), m_text(kLight.text), m_muted(kLight.muted), m_accent(kLight.accent)
{
}

// The one shared object is built on the first call and has no parent; it is a static, so callers
// must not delete it.
Theme* Theme::instance()
{
    static Theme theme;
    return &theme;
}

QString Theme::themeMode() const { return m_mode; }
QString Theme::themeName() const { return m_name; }
// Picks the variant in most of the getters below. It reads the canvas, so a "custom" theme with a
// dark canvas is dark whatever its name or mode says.
bool Theme::isDark() const { return perceivedLuminance(m_canvas) < 0.5; }
// Judged apart from the canvas, because a custom theme may put a dark surface on a light canvas or
// the reverse.
bool Theme::isSurfaceDark() const { return perceivedLuminance(m_surface) < 0.5; }
double Theme::accentLuminance() const { return perceivedLuminance(m_accent); }
bool Theme::isAccentBright() const { return accentLuminance() > 0.55; }
double Theme::luminance(const QColor& c) const { return perceivedLuminance(c); }

// Reports the built-in values, not the current theme: edits to the core colours do not show here.
// The outer keys are the same words that setPreset() takes.
QVariantMap Theme::presets() const
{
    const auto form = [](const Preset& p) {
        return QVariantMap{{QStringLiteral("mode"), QString::fromLatin1(p.mode)},
                           {QStringLiteral("name"), QString::fromLatin1(p.name)},
                           {QStringLiteral("canvas"), QString::fromLatin1(p.canvas)},
                           {QStringLiteral("surface"), QString::fromLatin1(p.surface)},
                           {QStringLiteral("border"), QString::fromLatin1(p.border)},
                           {QStringLiteral("text"), QString::fromLatin1(p.text)},
                           {QStringLiteral("muted"), QString::fromLatin1(p.muted)},
                           {QStringLiteral("accent"), QString::fromLatin1(p.accent)}};
    };
    return {{QStringLiteral("light"), form(kLight)}, {QStringLiteral("dark"), form(kDark)}};
}

// Selected text keeps the ordinary text colour over an accent tint, which
// reads well in both themes whatever the accent.
QColor Theme::selectionBg() const { return withAlpha(m_accent, isDark() ? 0.45 : 0.30); }
// Tooltips are raised surfaces of the current theme.
QColor Theme::tooltipBg() const { return isDark() ? scaled(m_surface, 1.6) : m_surface; }
QColor Theme::coreCanvas() const { return m_canvas; }
QColor Theme::coreSurface() const { return m_surface; }
QColor Theme::coreBorder() const { return m_border; }
QColor Theme::coreText() const { return m_text; }
QColor Theme::coreMuted() const { return m_muted; }
QColor Theme::coreAccent() const { return m_accent; }
// The Hex getters return upper-case text, while presets() and accentChoices() give lower case, so
// comparing the two as strings must ignore case.
QString Theme::canvasHex() const { return hexForm(m_canvas); }
QString Theme::surfaceHex() const { return hexForm(m_surface); }
QString Theme::borderHex() const { return hexForm(m_border); }
QString Theme::textHex() const { return hexForm(m_text); }
QString Theme::mutedHex() const { return hexForm(m_muted); }
QString Theme::accentHex() const { return hexForm(m_accent); }
QColor Theme::bgBase() const { return m_canvas; }
QColor Theme::bgApp() const { return m_canvas; }
QColor Theme::bgSurface() const { return m_surface; }
QColor Theme::bgCard() const { return m_surface; }
// The surface shades climb in steps on a dark theme: 1.15 for inputs, then 1.3, 1.45 and 1.6. With
// the dark preset's #161922, an input becomes about #191d27. On a light theme the input is
// darkened from the canvas instead of the surface.
QColor Theme::bgInput() const { return isDark() ? scaled(m_surface, 1.15) : scaled(m_canvas, 0.99); }
// On light themes blue is reduced slightly less than red and green, which gives the greys a cool
// tint; the hover and active shades do the same.
QColor Theme::bgSubtle() const { return isDark() ? scaled(m_surface, 1.3) : scaled(m_surface, 0.96, 0.96, 0.97); }
QColor Theme::bgHover() const { return isDark() ? scaled(m_surface, 1.45) : scaled(m_surface, 0.95, 0.95, 0.96); }
QColor Theme::bgActive() const { return isDark() ? scaled(m_surface, 1.6) : scaled(m_surface, 0.90, 0.90, 0.92); }
// Black with an alpha, so what lies beneath stays visible; dark themes need a stronger veil to
// show a difference.
QColor Theme::bgOverlay() const { return QColor::fromRgbF(0, 0, 0, isDark() ? 0.63f : 0.38f); }
QColor Theme::dropShadow() const { return QColor::fromRgbF(0, 0, 0, isDark() ? 0.28f : 0.08f); }
QColor Theme::bgInverse() const { return isDark() ? QColor("#ffffff") : QColor("#1d1d1f"); }
QColor Theme::borderColor() const { return m_border; }
// Hovering moves the border away from the background: lighter on dark themes, darker on light
// ones. borderSubtle() goes the opposite way, towards the background.
QColor Theme::borderHover() const { return isDark() ? scaled(m_border, 1.4) : scaled(m_border, 0.88); }
QColor Theme::borderActive() const { return m_accent; }
QColor Theme::borderSubtle() const { return isDark() ? scaled(m_border, 0.7) : scaled(m_border, 1.05); }
QColor Theme::borderColorSubtle() const { return borderSubtle(); }
QColor Theme::borderFocus() const { return m_accent; }
QColor Theme::textPrimary() const { return m_text; }
// On dark themes this is 70 % text and 30 % muted, so it follows a custom theme. On light themes
// it is a fixed slate, as are textSubtle() and textDisabled(), and changing the core text colour
// does not affect them.
QColor Theme::textSecondary() const { return isDark() ? mixed(m_text, 0.7, m_muted, 0.3) : QColor("#334155"); }
QColor Theme::textMuted() const { return m_muted; }
QColor Theme::textSubtle() const { return isDark() ? scaled(m_muted, 0.75) : QColor("#94a3b8"); }
QColor Theme::textDisabled() const { return isDark() ? scaled(m_muted, 0.45) : QColor("#cbd5e1"); }
// Depends on the accent alone, not on isDark(), because the text sits on the accent rather than on
// the canvas.
QColor Theme::textOnAccent() const { return isAccentBright() ? QColor("#0f172a") : QColor("#ffffff"); }
QColor Theme::colorWhite() const { return QColor("#ffffff"); }

// The paper and ink colours are the same in both themes, so a theme change leaves them as they
// are; printDesk(), printPageShadow() and workspaceBg() do switch.
QColor Theme::paper() const { return QColor("#ffffff"); }
QColor Theme::paperBorder() const { return QColor("#d0d0d2"); }
QColor Theme::paperDark() const { return QColor("#1e293b"); }
QColor Theme::inkDark() const { return QColor("#0f172a"); }
QColor Theme::inkLight() const { return QColor("#f8fafc"); }
QStringList Theme::inkSwatches() const
{
    return {QStringLiteral("#0f172a"), QStringLiteral("#f8fafc"), QStringLiteral("#ea580c"), QStringLiteral("#2563eb"),
            QStringLiteral("#16a34a")};
}
QStringList Theme::paperSwatches() const
{
    return {QStringLiteral("#ffffff"), QStringLiteral("#f1f5f9"), QStringLiteral("#fef3c7"), QStringLiteral("#1e293b")};
}
QColor Theme::printDesk() const { return isDark() ? QColor("#121214") : QColor("#eaeaea"); }
QColor Theme::printPageShadow() const { return isDark() ? QColor("#050505") : QColor("#b8b8b8"); }
QColor Theme::workspaceBg() const { return isDark() ? QColor("#15171c") : QColor("#eef0f3"); }
QStringList Theme::labelPalette() const
{
    return {QStringLiteral("#ea580c"), QStringLiteral("#ef4444"), QStringLiteral("#f59e0b"), QStringLiteral("#10b981"),
            QStringLiteral("#06b6d4"), QStringLiteral("#3b82f6"), QStringLiteral("#8b5cf6"), QStringLiteral("#ec4899")};
}
// Orange equals the light preset's accent. The dark preset's own #ff7a1a is not in the list, so a
// search for the current accent can find no entry.
QVariantList Theme::accentChoices() const
{
    const std::pair<const char*, const char*> choices[] = {{"Orange", "#ff6b00"}, {"Ocean Blue", "#0284c7"},
                                                           {"Emerald", "#10b981"}, {"Purple", "#8b5cf6"},
                                                           {"Rose", "#f43f5e"},     {"Amber", "#f59e0b"}};
    QVariantList list;
    for (const auto& [name, hex] : choices)
        list.append(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)},
                                {QStringLiteral("hex"), QString::fromLatin1(hex)}});
    return list;
}
QColor Theme::swatchPlaceholder() const { return QColor("#cccccc"); }
QStringList Theme::brushPalette() const
{
    return {QStringLiteral("#000000"), QStringLiteral("#1e1e24"), QStringLiteral("#374151"), QStringLiteral("#64748b"),
            QStringLiteral("#94a3b8"), QStringLiteral("#cbd5e1"), QStringLiteral("#f1f5f9"), QStringLiteral("#ffffff"),
            QStringLiteral("#fef3c7"), QStringLiteral("#fde047"), QStringLiteral("#f97316"), QStringLiteral("#ef4444"),
            QStringLiteral("#2563eb"), QStringLiteral("#10b981"), QStringLiteral("#8b5cf6"), QStringLiteral("#ec4899")};
}
QStringList Theme::overlayPalette() const
{
    return {QStringLiteral("#FF00FF"), QStringLiteral("#00FFFF"), QStringLiteral("#00FF00"), QStringLiteral("#FFE600"),
            QStringLiteral("#EF4444"), QStringLiteral("#3B82F6"), QStringLiteral("#A855F7"), QStringLiteral("#FF6B00"),
            QStringLiteral("#10B981"), QStringLiteral("#EC4899"), QStringLiteral("#000000"), QStringLiteral("#FFFFFF")};
}
QColor Theme::emojiDefaultSkin() const { return QColor("#ffcc4d"); }
QColor Theme::brandGoogle() const { return QColor("#4285f4"); }
QColor Theme::windowCloseHover() const { return QColor("#e81123"); }
QColor Theme::colorAccent() const { return m_accent; }
QColor Theme::accentBlue() const { return m_accent; }
// lighter() and darker() work on the HSV value: 110 multiplies or divides it by 1.1. An accent
// whose value is already full, such as #ff7a1a, cannot get brighter and loses saturation instead.
// The active shade goes further in the same direction as hover.
QColor Theme::colorAccentHover() const { return isDark() ? m_accent.lighter(110) : m_accent.darker(110); }
QColor Theme::colorAccentActive() const { return isDark() ? m_accent.lighter(120) : m_accent.darker(120); }
// A translucent accent, so it takes on the colour of whatever it is drawn over; on dark themes it
// needs more alpha to be noticed.
QColor Theme::colorAccentSubtle() const { return isDark() ? withAlpha(m_accent, 0.20) : withAlpha(m_accent, 0.08); }
QColor Theme::colorAccentBorder() const { return isDark() ? withAlpha(m_accent, 0.35) : withAlpha(m_accent, 0.25); }
QColor Theme::colorAccentText() const { return isDark() ? m_accent.lighter(115) : m_accent.darker(120); }
// The accentOrange group follows the current accent, whatever its hue; the name does not fix the
// colour.
QColor Theme::accentOrange() const { return m_accent; }
QColor Theme::accentOrangeHover() const { return colorAccentHover(); }
QColor Theme::accentOrangeBg() const { return colorAccentSubtle(); }
QColor Theme::accentOrangeBorder() const { return colorAccentBorder(); }
QColor Theme::accentOrangeText() const { return colorAccentText(); }
// The success, warning and danger colours do not follow the accent, so their meaning survives a
// custom theme. The base and hover shades are constant, while background, border and text switch
// with isDark().
QColor Theme::colorSuccess() const { return QColor("#16a34a"); }
QColor Theme::colorSuccessHover() const { return QColor("#15803d"); }
QColor Theme::colorSuccessBg() const { return isDark() ? QColor("#14281c") : QColor("#f0fdf4"); }
QColor Theme::colorSuccessBorder() const { return isDark() ? QColor("#1c4a2a") : QColor("#bbf7d0"); }
QColor Theme::colorSuccessText() const { return isDark() ? QColor("#4ade80") : QColor("#166534"); }
QColor Theme::colorWarning() const { return QColor("#ea580c"); }
QColor Theme::colorWarningHover() const { return QColor("#c2410c"); }
QColor Theme::colorWarningBg() const { return isDark() ? QColor("#2a1b12") : QColor("#fff7ed"); }
QColor Theme::colorWarningBorder() const { return isDark() ? QColor("#4e2d19") : QColor("#fed7aa"); }
QColor Theme::colorWarningText() const { return isDark() ? QColor("#fb923c") : QColor("#9a3412"); }
QColor Theme::colorDanger() const { return QColor("#dc2626"); }
QColor Theme::colorDangerHover() const { return QColor("#b91c1c"); }
QColor Theme::colorDangerBg() const { return isDark() ? QColor("#2b1414") : QColor("#fef2f2"); }
QColor Theme::colorDangerBorder() const { return isDark() ? QColor("#521d1d") : QColor("#fecaca"); }
QColor Theme::colorDangerText() const { return isDark() ? QColor("#f87171") : QColor("#991b1b"); }
// Translucent on dark themes (alpha 30 of 255) but opaque on light ones, so only the dark form
// lets the background through.
QColor Theme::colorDangerSubtle() const { return isDark() ? QColor(239, 68, 68, 30) : QColor(254, 242, 242, 255); }
QColor Theme::colorInfo() const { return isDark() ? QColor("#94a3b8") : QColor("#475569"); }
QColor Theme::colorInfoHover() const { return isDark() ? QColor("#cbd5e1") : QColor("#334155"); }
QColor Theme::colorInfoBg() const { return isDark() ? QColor("#1e2430") : QColor("#f1f5f9"); }
QColor Theme::colorInfoBorder() const { return isDark() ? QColor("#2c3545") : QColor("#e2e8f0"); }
QColor Theme::colorInfoText() const { return isDark() ? QColor("#cbd5e1") : QColor("#1e293b"); }
double Theme::radiusXs() const { return 3; }
double Theme::radiusSm() const { return 4; }
double Theme::radiusMd() const { return 6; }
double Theme::radiusLg() const { return 8; }
double Theme::radiusXl() const { return 12; }
double Theme::radiusPill() const { return 9999; }
double Theme::radiusFull() const { return 9999; }
double Theme::btnHeightSm() const { return 28; }
double Theme::btnHeightMd() const { return 34; }
double Theme::btnHeightLg() const { return 40; }
double Theme::btnRadius() const { return 4; }
// On dark themes the primary button swaps the core pair: text colour as the fill and canvas colour
// as the label. Its contrast therefore equals that of ordinary text on the canvas, also in a
// custom theme.
QColor Theme::btnPrimaryBg() const { return isDark() ? m_text : QColor("#0f172a"); }
QColor Theme::btnPrimaryHover() const { return m_accent; }
QColor Theme::btnPrimaryText() const { return isDark() ? m_canvas : QColor("#ffffff"); }
QColor Theme::btnSecondaryBg() const { return isDark() ? QColor("#27272a") : QColor("#f4f4f5"); }
QColor Theme::btnSecondaryHover() const { return isDark() ? QColor("#3f3f46") : QColor("#e4e4e7"); }
QString Theme::fontUi() const { return QStringLiteral("Plus Jakarta Sans"); }
QString Theme::fontFamily() const { return QStringLiteral("Plus Jakarta Sans"); }
QString Theme::fontMono() const { return QStringLiteral("Plus Jakarta Sans"); }
QString Theme::fontIcon() const { return QStringLiteral("Material Icons Outlined"); }

// Changes only the stored word: the colours and isDark() stay as they were. setPreset() is the
// call that switches the colours as well.
void Theme::setThemeMode(const QString& mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit themeModeChanged();
}

void Theme::setThemeName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit themeNameChanged();
}

// The common gate of the six setters: an invalid colour is refused and an equal one ignored. On
// false the setter emits nothing, so a binding that writes back the same value cannot loop.
bool Theme::storeCoreColor(QColor& slot, const QColor& c)
{
    if (!c.isValid() || c == slot)
        return false;
    slot = c;
    return true;
}

// isDark() is computed from the canvas, so this is the one core setter that also emits
// isDarkChanged(). It does so even if the theme stays on the same side of the 0.5 bound.
void Theme::setCoreCanvas(const QColor& c)
{
    if (!storeCoreColor(m_canvas, c))
        return;
    emit coreCanvasChanged();
    emit isDarkChanged();
    emit themeChanged();
}

// The signal for the single colour comes first, then themeChanged() for whatever depends on the
// theme as a whole; the other setters keep this order.
void Theme::setCoreSurface(const QColor& c)
{
    if (!storeCoreColor(m_surface, c))
        return;
    emit coreSurfaceChanged();
    emit themeChanged();
}

void Theme::setCoreBorder(const QColor& c)
{
    if (!storeCoreColor(m_border, c))
        return;
    emit coreBorderChanged();
    emit themeChanged();
}

void Theme::setCoreText(const QColor& c)
{
    if (!storeCoreColor(m_text, c))
        return;
    emit coreTextChanged();
    emit themeChanged();
}

void Theme::setCoreMuted(const QColor& c)
{
    if (!storeCoreColor(m_muted, c))
        return;
    emit coreMutedChanged();
    emit themeChanged();
}

// Only the accent changes here: mode and name stay, so a preset with another accent still goes by
// the preset's name.
void Theme::setCoreAccent(const QColor& c)
{
    if (!storeCoreColor(m_accent, c))
        return;
    emit coreAccentChanged();
    emit themeChanged();
}

// Call this only after all members have been written: slots connected directly run during the
// emits and would otherwise read a mix of the old and the new theme. It does not check what really
// changed.
void Theme::emitFullChangeSet()
{
    emit themeModeChanged();
    emit themeNameChanged();
    emit coreCanvasChanged();
    emit coreSurfaceChanged();
    emit coreBorderChanged();
    emit coreTextChanged();
    emit coreMutedChanged();
    emit coreAccentChanged();
    emit isDarkChanged();
    emit themeChanged();
}

// Any word but "dark", in whatever case, selects the light preset, including "custom" and an empty
// string. All six colours are overwritten, so an accent the user chose is lost unless the caller
// sets it again afterwards.
void Theme::setPreset(const QString& mode)
{
    const Preset& p = mode.compare(QLatin1String("dark"), Qt::CaseInsensitive) == 0 ? kDark : kLight;
    m_mode = QString::fromLatin1(p.mode);
    m_name = QString::fromLatin1(p.name);
    m_canvas = QColor(p.canvas);
    m_surface = QColor(p.surface);
    m_border = QColor(p.border);
    m_text = QColor(p.text);
    m_muted = QColor(p.muted);
    m_accent = QColor(p.accent);
    // Emitted even if this preset was already in force.
    emitFullChangeSet();
}

// An answer of 1 means dark and 2 means light. Any other value, such as 0 for no preference,
// leaves the choice to the palette, and so does an empty optional, since it compares unequal to
// both numbers. Taking both inputs as arguments lets the rule be tried without a desktop.
bool Theme::systemPrefersDark(std::optional<uint> portalColorScheme, bool paletteIsDark)
{
    if (portalColorScheme == 1u)
        return true;
    if (portalColorScheme == 2u)
        return false;
    return paletteIsDark;
}

// Can hold up the calling thread for as long as the portal query takes, at most about 300 ms. It
// ends in setPreset(), so it also replaces a custom theme.
void Theme::syncWithSystem()
{
    // A palette exists only with a GUI application; under a plain core application the fallback
    // stays light. Lightness runs from 0 to 255, so 128 is the middle.
    bool paletteDark = false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        paletteDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    setPreset(systemPrefersDark(portalColorScheme(), paletteDark) ? QStringLiteral("dark")
                                                                  : QStringLiteral("light"));
}

// Invalid colours are skipped, not rejected: with an invalid accent the other five change and the
// accent in force stays. The mode becomes "custom" in any case, and an empty name is replaced by a
// default.
void Theme::applyCustomTheme(const QColor& canvas, const QColor& surface, const QColor& border,
                             const QColor& text, const QColor& muted, const QColor& accent,
                             const QString& name)
{
    m_mode = QStringLiteral("custom");
    m_name = name.isEmpty() ? QStringLiteral("Custom Theme") : name;
    // Pairs each member with its argument, so one loop can apply the same validity check to all
    // six.
    const std::pair<QColor*, const QColor*> targets[] = {{&m_canvas, &canvas}, {&m_surface, &surface},
                                                       {&m_border, &border}, {&m_text, &text},
                                                       {&m_muted, &muted},   {&m_accent, &accent}};
    for (const auto& [slot, value] : targets) {
        if (value->isValid())
            *slot = *value;
    }
    emitFullChangeSet();
}

void Theme::applyCustomTheme(const QColor& canvas, const QColor& surface, const QColor& border,
                             const QColor& text, const QColor& muted, const QColor& accent)
{
    applyCustomTheme(canvas, surface, border, text, muted, accent, QString());
}

// A blank name falls back to the theme's current name and a blank author to a default. The mode is
// not written, so a preset that is exported and loaded again comes back as "custom".
QString Theme::exportToJson(const QString& nameOverride, const QString& author) const
{
    const QString trimmedAuthor = author.trimmed();
    const QString who = trimmedAuthor.isEmpty() ? QStringLiteral("Kernova User") : trimmedAuthor;
    const QString trimmedName = nameOverride.trimmed();
    const QString name = trimmedName.isEmpty() ? m_name : trimmedName;
    // Built by concatenation so that a per-cent sequence in the name or the
    // author is written as it stands.
    QString out;
    out += QLatin1String("{\n  \"name\": \"") + jsonStringContents(name) + QLatin1String("\",\n");
    out += QLatin1String("  \"version\": \"1.0\",\n");
    out += QLatin1String("  \"author\": \"") + jsonStringContents(who) + QLatin1String("\",\n");
    out += QLatin1String("  \"colors\": {\n");
    out += QLatin1String("    \"canvas\": \"") + hexForm(m_canvas) + QLatin1String("\",\n");
    out += QLatin1String("    \"surface\": \"") + hexForm(m_surface) + QLatin1String("\",\n");
    out += QLatin1String("    \"border\": \"") + hexForm(m_border) + QLatin1String("\",\n");
    out += QLatin1String("    \"text\": \"") + hexForm(m_text) + QLatin1String("\",\n");
    // The muted colour goes by the key "textMuted" here; loadFromJson() looks for the same word,
    // so the two must change together. A colour that is not opaque is written as #AARRGGBB, which
    // QColor reads back with its alpha.
    out += QLatin1String("    \"textMuted\": \"") + hexForm(m_muted) + QLatin1String("\",\n");
    out += QLatin1String("    \"accent\": \"") + hexForm(m_accent) + QLatin1String("\"\n");
    out += QLatin1String("  }\n}\n");
    return out;
}

QString Theme::exportToJson() const
{
    return exportToJson(QString(), QString());
}

// All checks come before applyCustomTheme(), so a false return leaves the theme as it was and
// emits nothing. The "version" and "author" entries are not looked at.
bool Theme::loadFromJson(const QString& jsonStr)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(jsonStr.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("[Theme] Error parsing theme JSON: %s", qPrintable(error.errorString()));
        return false;
    }
    if (!doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    if (!root.value(QLatin1String("colors")).isObject())
        return false;
    const QJsonObject colors = root.value(QLatin1String("colors")).toObject();
    // The order must match the parameters of applyCustomTheme(), because the parsed colours are
    // passed on by index.
    const char* const keys[] = {"canvas", "surface", "border", "text", "textMuted", "accent"};
    QColor parsed[6];
    for (int i = 0; i < 6; ++i) {
        // A missing key or a value that is not a string turns into an empty string, which gives an
        // invalid colour and ends the load. Colour names that QColor knows, such as "red", are
        // accepted as well as hex forms.
        parsed[i] = QColor(colors.value(QLatin1String(keys[i])).toString());
        if (!parsed[i].isValid())
            return false;
    }
    const QJsonValue name = root.value(QLatin1String("name"));
    applyCustomTheme(parsed[0], parsed[1], parsed[2], parsed[3], parsed[4], parsed[5],
                     name.isString() ? name.toString() : QStringLiteral("Custom Theme"));
    return true;
}

// Numbers from QML arrive as double. llround() rounds to the nearest whole number with halves away
// from zero, so 2.5 counts as 3.
QString Theme::counted(double count, const QString& one, const QString& many) const
{
    return Kernova::Platform::counted(static_cast<qint64>(std::llround(count)), one, many);
}

// Accepts a kind word or a hex colour, ignoring case and outer spaces. " #EF4444 " becomes
// "failure" and yields the danger colour #dc2626, not the colour passed in; any other text
// starting with "#" counts as success.
QColor Theme::toastColor(const QString& kind) const
{
    QString k = kind.trimmed().toLower();
    if (k.startsWith(QLatin1Char('#')))
        k = k == QLatin1String("#ef4444") ? QStringLiteral("failure") : QStringLiteral("success");
    if (k == QLatin1String("failure") || k == QLatin1String("error"))
        return colorDanger();
    if (k == QLatin1String("warning"))
        return colorWarning();
    if (k == QLatin1String("info"))
        return colorInfo();
    // Success and every unknown kind, including an empty one, get the accent, not colorSuccess().
    return colorAccent();
}

// An invalid colour gives black, so the caller gets usable colour text in either case.
QString Theme::toHex(const QColor& c) const
{
    return c.isValid() ? hexForm(c) : QStringLiteral("#000000");
}
