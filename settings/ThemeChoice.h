#pragma once

#include <QString>

namespace Kernova::Settings {

// The applied theme ("light", "dark" or "custom" with its document) and the
// light/dark pairing the quick switch goes between; read from the settings
// store when made and written back on every change.
class ThemeChoice {
public:
    ThemeChoice();

    QString mode() const { return m_mode; }
    QString customJson() const { return m_customJson; }
    // Each returns whether the value changed; an unchanged one is not written.
    bool setMode(const QString& mode);
    bool setCustomJson(const QString& json);
    // Stores both, changed or not.
    void save(const QString& mode, const QString& customJson);

    QString quickLightName() const { return m_quickLightName; }
    QString quickLightJson() const { return m_quickLightJson; }
    QString quickDarkName() const { return m_quickDarkName; }
    QString quickDarkJson() const { return m_quickDarkJson; }
    void setQuickLight(const QString& name, const QString& json);
    void setQuickDark(const QString& name, const QString& json);

    // Whether the applied theme is dark: the dark preset, or a custom theme
    // with a dark canvas.
    bool isDark() const;
    // What the quick switch applies: the other side of the pairing, as a
    // preset when that side is empty or the shipped one.
    struct Applied {
        QString mode;
        QString customJson;
    };
    Applied toggled() const;

private:
    QString m_mode = QStringLiteral("light");
    QString m_customJson;
    QString m_quickLightName = QStringLiteral("Light Minimalist");
    QString m_quickLightJson;
    QString m_quickDarkName = QStringLiteral("Dark Graphite");
    QString m_quickDarkJson;
};

}  // namespace Kernova::Settings
