#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// The program's palette: the theme mode, its display name and six core
// colours, from which every colour, radius, size and font token of the views
// is derived on each read. The one palette of the program: published to QML
// as the singleton Theme of every engine (module Kernova), so the splash, the views
// and the desktop colour-scheme following all see the same object.
// GUI thread only.
class Theme : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString themeMode READ themeMode WRITE setThemeMode NOTIFY themeModeChanged)
    Q_PROPERTY(QString themeName READ themeName WRITE setThemeName NOTIFY themeNameChanged)
    Q_PROPERTY(bool isDark READ isDark NOTIFY isDarkChanged)
    Q_PROPERTY(bool isSurfaceDark READ isSurfaceDark NOTIFY themeChanged)
    // 0.299 red + 0.587 green + 0.114 blue of the accent, 0..1.
    Q_PROPERTY(double accentLuminance READ accentLuminance NOTIFY themeChanged)
    Q_PROPERTY(bool isAccentBright READ isAccentBright NOTIFY themeChanged)
    Q_PROPERTY(QVariantMap presets READ presets CONSTANT)
    Q_PROPERTY(QColor coreCanvas READ coreCanvas WRITE setCoreCanvas NOTIFY coreCanvasChanged)
    Q_PROPERTY(QColor coreSurface READ coreSurface WRITE setCoreSurface NOTIFY coreSurfaceChanged)
    Q_PROPERTY(QColor coreBorder READ coreBorder WRITE setCoreBorder NOTIFY coreBorderChanged)
    Q_PROPERTY(QColor coreText READ coreText WRITE setCoreText NOTIFY coreTextChanged)
    Q_PROPERTY(QColor coreMuted READ coreMuted WRITE setCoreMuted NOTIFY coreMutedChanged)
    Q_PROPERTY(QColor coreAccent READ coreAccent WRITE setCoreAccent NOTIFY coreAccentChanged)
    Q_PROPERTY(QString canvasHex READ canvasHex NOTIFY coreCanvasChanged)
    Q_PROPERTY(QString surfaceHex READ surfaceHex NOTIFY coreSurfaceChanged)
    Q_PROPERTY(QString borderHex READ borderHex NOTIFY coreBorderChanged)
    Q_PROPERTY(QString textHex READ textHex NOTIFY coreTextChanged)
    Q_PROPERTY(QString mutedHex READ mutedHex NOTIFY coreMutedChanged)
    Q_PROPERTY(QString accentHex READ accentHex NOTIFY coreAccentChanged)
    Q_PROPERTY(QColor bgBase READ bgBase NOTIFY themeChanged)
    Q_PROPERTY(QColor bgApp READ bgApp NOTIFY themeChanged)
    Q_PROPERTY(QColor bgSurface READ bgSurface NOTIFY themeChanged)
    Q_PROPERTY(QColor bgCard READ bgCard NOTIFY themeChanged)
    Q_PROPERTY(QColor bgInput READ bgInput NOTIFY themeChanged)
    Q_PROPERTY(QColor bgSubtle READ bgSubtle NOTIFY themeChanged)
    Q_PROPERTY(QColor bgHover READ bgHover NOTIFY themeChanged)
    Q_PROPERTY(QColor bgActive READ bgActive NOTIFY themeChanged)
    Q_PROPERTY(QColor bgOverlay READ bgOverlay NOTIFY isDarkChanged)
    Q_PROPERTY(QColor dropShadow READ dropShadow NOTIFY isDarkChanged)
    Q_PROPERTY(QColor bgInverse READ bgInverse NOTIFY isDarkChanged)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY themeChanged)
    Q_PROPERTY(QColor borderHover READ borderHover NOTIFY themeChanged)
    Q_PROPERTY(QColor borderActive READ borderActive NOTIFY themeChanged)
    Q_PROPERTY(QColor borderSubtle READ borderSubtle NOTIFY themeChanged)
    Q_PROPERTY(QColor borderColorSubtle READ borderColorSubtle NOTIFY themeChanged)
    Q_PROPERTY(QColor borderFocus READ borderFocus NOTIFY themeChanged)
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY themeChanged)
    Q_PROPERTY(QColor textMuted READ textMuted NOTIFY themeChanged)
    Q_PROPERTY(QColor textSubtle READ textSubtle NOTIFY themeChanged)
    Q_PROPERTY(QColor textDisabled READ textDisabled NOTIFY themeChanged)
    Q_PROPERTY(QColor textOnAccent READ textOnAccent NOTIFY themeChanged)
    Q_PROPERTY(QColor iconOnAccent READ textOnAccent NOTIFY themeChanged)
    Q_PROPERTY(QColor selectionBg READ selectionBg NOTIFY themeChanged)
    Q_PROPERTY(QColor selectionText READ textPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor tooltipBg READ tooltipBg NOTIFY themeChanged)
    Q_PROPERTY(QColor tooltipText READ textPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor colorWhite READ colorWhite CONSTANT)
    Q_PROPERTY(QColor colorAccent READ colorAccent NOTIFY themeChanged)
    Q_PROPERTY(QColor accentBlue READ accentBlue NOTIFY themeChanged)
    Q_PROPERTY(QColor colorAccentHover READ colorAccentHover NOTIFY themeChanged)
    Q_PROPERTY(QColor colorAccentActive READ colorAccentActive NOTIFY themeChanged)
    Q_PROPERTY(QColor colorAccentSubtle READ colorAccentSubtle NOTIFY themeChanged)
    Q_PROPERTY(QColor colorAccentBorder READ colorAccentBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor colorAccentText READ colorAccentText NOTIFY themeChanged)
    Q_PROPERTY(QColor accentOrange READ accentOrange NOTIFY themeChanged)
    Q_PROPERTY(QColor accentOrangeHover READ accentOrangeHover NOTIFY themeChanged)
    Q_PROPERTY(QColor accentOrangeBg READ accentOrangeBg NOTIFY themeChanged)
    Q_PROPERTY(QColor accentOrangeBorder READ accentOrangeBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor accentOrangeText READ accentOrangeText NOTIFY themeChanged)
    Q_PROPERTY(QColor colorSuccess READ colorSuccess CONSTANT)
    Q_PROPERTY(QColor colorSuccessHover READ colorSuccessHover CONSTANT)
    Q_PROPERTY(QColor colorSuccessBg READ colorSuccessBg NOTIFY isDarkChanged)
    Q_PROPERTY(QColor colorSuccessBorder READ colorSuccessBorder NOTIFY isDarkChanged)
    Q_PROPERTY(QColor colorSuccessText READ colorSuccessText NOTIFY isDarkChanged)
    Q_PROPERTY(QColor colorWarning READ colorWarning CONSTANT)
    Q_PROPERTY(QColor colorWarningHover READ colorWarningHover CONSTANT)
    Q_PROPERTY(QColor colorWarningBg READ colorWarningBg NOTIFY isDarkChanged)
    Q_PROPERTY(QColor colorWarningBorder READ colorWarningBorder NOTIFY isDarkChanged)
    Q_PROPERTY(QColor colorWarningText READ colorWarningText NOTIFY isDarkChanged)
    Q_PROPERTY(QColor colorDanger READ colorDanger CONSTANT)
    Q_PROPERTY(QColor colorDangerHover READ colorDangerHover CONSTANT)
    Q_PROPERTY(QColor colorDangerBg READ colorDangerBg NOTIFY isDarkChanged)
    Q_PROPERTY(QColor colorDangerBorder READ colorDangerBorder NOTIFY isDarkChanged)
    Q_PROPERTY(QColor colorDangerText READ colorDangerText NOTIFY isDarkChanged)
    Q_PROPERTY(QColor colorDangerSubtle READ colorDangerSubtle NOTIFY isDarkChanged)
    Q_PROPERTY(QColor colorInfo READ colorInfo NOTIFY isDarkChanged)
    Q_PROPERTY(QColor colorInfoHover READ colorInfoHover NOTIFY isDarkChanged)
    Q_PROPERTY(QColor colorInfoBg READ colorInfoBg NOTIFY isDarkChanged)
    Q_PROPERTY(QColor colorInfoBorder READ colorInfoBorder NOTIFY isDarkChanged)
    Q_PROPERTY(QColor colorInfoText READ colorInfoText NOTIFY isDarkChanged)
    Q_PROPERTY(double radiusXs READ radiusXs CONSTANT)
    Q_PROPERTY(double radiusSm READ radiusSm CONSTANT)
    Q_PROPERTY(double radiusMd READ radiusMd CONSTANT)
    Q_PROPERTY(double radiusLg READ radiusLg CONSTANT)
    Q_PROPERTY(double radiusXl READ radiusXl CONSTANT)
    Q_PROPERTY(double radiusPill READ radiusPill CONSTANT)
    Q_PROPERTY(double radiusFull READ radiusFull CONSTANT)
    Q_PROPERTY(double btnHeightSm READ btnHeightSm CONSTANT)
    Q_PROPERTY(double btnHeightMd READ btnHeightMd CONSTANT)
    Q_PROPERTY(double btnHeightLg READ btnHeightLg CONSTANT)
    Q_PROPERTY(double btnRadius READ btnRadius CONSTANT)
    Q_PROPERTY(QColor btnPrimaryBg READ btnPrimaryBg NOTIFY themeChanged)
    Q_PROPERTY(QColor btnPrimaryHover READ btnPrimaryHover NOTIFY themeChanged)
    Q_PROPERTY(QColor btnPrimaryText READ btnPrimaryText NOTIFY themeChanged)
    Q_PROPERTY(QColor btnSecondaryBg READ btnSecondaryBg NOTIFY themeChanged)
    Q_PROPERTY(QColor btnSecondaryHover READ btnSecondaryHover NOTIFY themeChanged)
    Q_PROPERTY(QString fontUi READ fontUi CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString fontMono READ fontMono CONSTANT)
    Q_PROPERTY(QString fontIcon READ fontIcon CONSTANT)
    // Colours of particular views: the paper and ink of specimens, the print
    // desk, the matcher's workspace, the pickers' palettes and a few brand
    // colours. Named here so no view writes a colour of its own.
    Q_PROPERTY(QColor paper READ paper CONSTANT)
    Q_PROPERTY(QColor paperBorder READ paperBorder CONSTANT)
    Q_PROPERTY(QColor paperDark READ paperDark CONSTANT)
    Q_PROPERTY(QColor inkDark READ inkDark CONSTANT)
    Q_PROPERTY(QColor inkLight READ inkLight CONSTANT)
    Q_PROPERTY(QStringList inkSwatches READ inkSwatches CONSTANT)
    Q_PROPERTY(QStringList paperSwatches READ paperSwatches CONSTANT)
    Q_PROPERTY(QColor printDesk READ printDesk NOTIFY isDarkChanged)
    Q_PROPERTY(QColor printPageShadow READ printPageShadow NOTIFY isDarkChanged)
    Q_PROPERTY(QColor workspaceBg READ workspaceBg NOTIFY isDarkChanged)
    Q_PROPERTY(QStringList labelPalette READ labelPalette CONSTANT)
    Q_PROPERTY(QVariantList accentChoices READ accentChoices CONSTANT)
    Q_PROPERTY(QColor swatchPlaceholder READ swatchPlaceholder CONSTANT)
    Q_PROPERTY(QStringList brushPalette READ brushPalette CONSTANT)
    Q_PROPERTY(QStringList overlayPalette READ overlayPalette CONSTANT)
    Q_PROPERTY(QColor emojiDefaultSkin READ emojiDefaultSkin CONSTANT)
    Q_PROPERTY(QColor brandGoogle READ brandGoogle CONSTANT)
    Q_PROPERTY(QColor windowCloseHover READ windowCloseHover CONSTANT)

public:
    explicit Theme(QObject* parent = nullptr);

    // The process-wide palette, created with the light preset on first use.
    static Theme* instance();

    QString themeMode() const;
    QString themeName() const;
    bool isDark() const;
    bool isSurfaceDark() const;
    // A bright accent (yellow, lime) needs dark text to stay readable.
    double accentLuminance() const;
    bool isAccentBright() const;
    // The two built-in palettes, by mode ("light", "dark"): each with its
    // mode, name and six core colours.
    QVariantMap presets() const;
    QColor selectionBg() const;
    QColor tooltipBg() const;
    QColor coreCanvas() const;
    QColor coreSurface() const;
    QColor coreBorder() const;
    QColor coreText() const;
    QColor coreMuted() const;
    QColor coreAccent() const;
    QString canvasHex() const;
    QString surfaceHex() const;
    QString borderHex() const;
    QString textHex() const;
    QString mutedHex() const;
    QString accentHex() const;
    QColor bgBase() const;
    QColor bgApp() const;
    QColor bgSurface() const;
    QColor bgCard() const;
    QColor bgInput() const;
    QColor bgSubtle() const;
    QColor bgHover() const;
    QColor bgActive() const;
    QColor bgOverlay() const;
    QColor dropShadow() const;
    QColor bgInverse() const;
    QColor borderColor() const;
    QColor borderHover() const;
    QColor borderActive() const;
    QColor borderSubtle() const;
    QColor borderColorSubtle() const;
    QColor borderFocus() const;
    QColor textPrimary() const;
    QColor textSecondary() const;
    QColor textMuted() const;
    QColor textSubtle() const;
    QColor textDisabled() const;
    QColor textOnAccent() const;
    QColor colorWhite() const;
    QColor colorAccent() const;
    QColor accentBlue() const;
    QColor colorAccentHover() const;
    QColor colorAccentActive() const;
    QColor colorAccentSubtle() const;
    QColor colorAccentBorder() const;
    QColor colorAccentText() const;
    QColor accentOrange() const;
    QColor accentOrangeHover() const;
    QColor accentOrangeBg() const;
    QColor accentOrangeBorder() const;
    QColor accentOrangeText() const;
    QColor colorSuccess() const;
    QColor colorSuccessHover() const;
    QColor colorSuccessBg() const;
    QColor colorSuccessBorder() const;
    QColor colorSuccessText() const;
    QColor colorWarning() const;
    QColor colorWarningHover() const;
    QColor colorWarningBg() const;
    QColor colorWarningBorder() const;
    QColor colorWarningText() const;
    QColor colorDanger() const;
    QColor colorDangerHover() const;
    QColor colorDangerBg() const;
    QColor colorDangerBorder() const;
    QColor colorDangerText() const;
    QColor colorDangerSubtle() const;
    QColor colorInfo() const;
    QColor colorInfoHover() const;
    QColor colorInfoBg() const;
    QColor colorInfoBorder() const;
    QColor colorInfoText() const;
    double radiusXs() const;
    double radiusSm() const;
    double radiusMd() const;
    double radiusLg() const;
    double radiusXl() const;
    double radiusPill() const;
    double radiusFull() const;
    double btnHeightSm() const;
    double btnHeightMd() const;
    double btnHeightLg() const;
    double btnRadius() const;
    QColor btnPrimaryBg() const;
    QColor btnPrimaryHover() const;
    QColor btnPrimaryText() const;
    QColor btnSecondaryBg() const;
    QColor btnSecondaryHover() const;
    QString fontUi() const;
    QString fontFamily() const;
    QString fontMono() const;
    QString fontIcon() const;
    // A specimen's white paper, its edge on the print desk, and the dark
    // paper of the type tester.
    QColor paper() const;
    QColor paperBorder() const;
    QColor paperDark() const;
    // Text on light paper and on dark paper.
    QColor inkDark() const;
    QColor inkLight() const;
    // The type tester's text and paper swatches.
    QStringList inkSwatches() const;
    QStringList paperSwatches() const;
    QColor printDesk() const;
    QColor printPageShadow() const;
    // The matcher's image workspace.
    QColor workspaceBg() const;
    // The colours a tag or collection can take.
    QStringList labelPalette() const;
    // The accent colours offered in the appearance settings: name and hex.
    QVariantList accentChoices() const;
    // A swatch of a colour that cannot be read.
    QColor swatchPlaceholder() const;
    // The matcher's brush colours and its font-overlay colours (the first is
    // the overlay's default).
    QStringList brushPalette() const;
    QStringList overlayPalette() const;
    // The yellow of an emoji without a skin-tone modifier.
    QColor emojiDefaultSkin() const;
    QColor brandGoogle() const;
    // The window's close button under the pointer.
    QColor windowCloseHover() const;

    void setThemeMode(const QString& mode);
    void setThemeName(const QString& name);
    void setCoreCanvas(const QColor& c);
    void setCoreSurface(const QColor& c);
    void setCoreBorder(const QColor& c);
    void setCoreText(const QColor& c);
    void setCoreMuted(const QColor& c);
    void setCoreAccent(const QColor& c);

    Q_INVOKABLE void setPreset(const QString& mode);
    Q_INVOKABLE void syncWithSystem();
    Q_INVOKABLE void applyCustomTheme(const QColor& canvas, const QColor& surface, const QColor& border,
                                      const QColor& text, const QColor& muted, const QColor& accent,
                                      const QString& name);
    Q_INVOKABLE void applyCustomTheme(const QColor& canvas, const QColor& surface, const QColor& border,
                                      const QColor& text, const QColor& muted, const QColor& accent);
    // The palette as a theme document; a blank name or author gives the
    // palette's own name and "Kernova User".
    Q_INVOKABLE QString exportToJson(const QString& nameOverride, const QString& author) const;
    Q_INVOKABLE QString exportToJson() const;
    Q_INVOKABLE bool loadFromJson(const QString& jsonStr);
    Q_INVOKABLE QString toHex(const QColor& c) const;
    // Perceived brightness (0..1) with the usual 0.299 / 0.587 / 0.114 weights.
    Q_INVOKABLE double luminance(const QColor& c) const;
    // The colour of a toast of `kind`: "success" (the accent), "failure",
    // "warning" or "info"; anything else is a success. A controller says
    // the kind, the palette gives the colour. The catalogue still sends hash
    // colours of its own: its failure red is read as "failure", any other
    // colour as "success".
    Q_INVOKABLE QColor toastColor(const QString& kind) const;
    // A count with its noun for every text the views write ("1 font",
    // "1,585 fonts"): the program's one plural rule (platform/Wording.h).
    // `many` may be empty: `one` with an "s".
    Q_INVOKABLE QString counted(double count, const QString& one, const QString& many = QString()) const;

    // The desktop's light/dark choice: the portal's colour-scheme value
    // (1 prefers dark, 2 prefers light, anything else no preference) wins;
    // without a preference the palette's lightness decides.
    static bool systemPrefersDark(std::optional<uint> portalColorScheme, bool paletteIsDark);

signals:
    void themeChanged();
    void themeModeChanged();
    void themeNameChanged();
    void isDarkChanged();
    void coreCanvasChanged();
    void coreSurfaceChanged();
    void coreBorderChanged();
    void coreTextChanged();
    void coreMutedChanged();
    void coreAccentChanged();

private:
    void emitFullChangeSet();
    // Stores a core colour; false when it was invalid or unchanged.
    bool storeCoreColor(QColor& slot, const QColor& c);

    QString m_mode;
    QString m_name;
    QColor m_canvas;
    QColor m_surface;
    QColor m_border;
    QColor m_text;
    QColor m_muted;
    QColor m_accent;
};
