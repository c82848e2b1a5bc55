/*
 * Keeps the applied theme and the light/dark pairing in memory and in the settings store. The
 * constructor loads all six values; from then on the members are the working copy, and the setters
 * update them before writing the keys. toggled() only works out what the quick switch would apply
 * and changes nothing, so its result still has to be stored, for example with save().
 */
#include "settings/ThemeChoice.h"

#include "settings/SettingsStore.h"
#include "settings/ThemeLibrary.h"

#include <QJsonObject>

namespace Kernova::Settings {

ThemeChoice::ThemeChoice()
{
    const SettingsStore store;
    m_mode = store.text(keys::ThemeMode, QStringLiteral("light"));
    m_customJson = store.text(keys::ThemeCustomJson, QString());
    m_quickLightName = store.text(keys::QuickLightName, QStringLiteral("Light Minimalist"));
    m_quickLightJson = store.text(keys::QuickLightJson, QString());
    m_quickDarkName = store.text(keys::QuickDarkName, QStringLiteral("Dark Graphite"));
    m_quickDarkJson = store.text(keys::QuickDarkJson, QString());
}

bool ThemeChoice::setMode(const QString& mode)
{
    if (mode == m_mode)
        return false;
    m_mode = mode;
    SettingsStore::write(keys::ThemeMode, mode);
    return true;
}

bool ThemeChoice::setCustomJson(const QString& json)
{
    if (json == m_customJson)
        return false;
    m_customJson = json;
    SettingsStore::write(keys::ThemeCustomJson, json);
    return true;
}

void ThemeChoice::save(const QString& mode, const QString& customJson)
{
    m_mode = mode;
    SettingsStore::write(keys::ThemeMode, mode);
    m_customJson = customJson;
    SettingsStore::write(keys::ThemeCustomJson, customJson);
}

void ThemeChoice::setQuickLight(const QString& name, const QString& json)
{
    m_quickLightName = name;
    m_quickLightJson = json;
    SettingsStore::write(keys::QuickLightName, name);
    SettingsStore::write(keys::QuickLightJson, json);
}

void ThemeChoice::setQuickDark(const QString& name, const QString& json)
{
    m_quickDarkName = name;
    m_quickDarkJson = json;
    SettingsStore::write(keys::QuickDarkName, name);
    SettingsStore::write(keys::QuickDarkJson, json);
}

bool ThemeChoice::isDark() const
{
    if (m_mode.compare(QLatin1String("dark"), Qt::CaseInsensitive) == 0)
        return true;
    // A mode other than "dark" and "custom", even an unknown text, counts as light.
    if (m_mode.compare(QLatin1String("custom"), Qt::CaseInsensitive) != 0)
        return false;
    // A custom document that does not parse also counts as light, so toggled() then picks the dark
    // side.
    const std::optional<QJsonObject> doc = parseThemeDocument(m_customJson.toUtf8());
    return doc && isDarkCanvas(doc->value(QLatin1String("colors")).toObject().value(QLatin1String("canvas")).toString());
}

ThemeChoice::Applied ThemeChoice::toggled() const
{
    if (isDark()) {
        // The shipped name wins over a stored document: "Light Minimalist" gives the preset even
        // when JSON is kept with it, while another name with a document gives "custom" and that
        // document.
        if (m_quickLightJson.isEmpty()
            || m_quickLightName.compare(QLatin1String("Light Minimalist"), Qt::CaseInsensitive) == 0)
            return {QStringLiteral("light"), QString()};
        return {QStringLiteral("custom"), m_quickLightJson};
    }
    if (m_quickDarkJson.isEmpty() || m_quickDarkName.compare(QLatin1String("Dark Graphite"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("dark"), QString()};
    return {QStringLiteral("custom"), m_quickDarkJson};
}

}  // namespace Kernova::Settings
