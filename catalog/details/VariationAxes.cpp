/*
 * Lists a font's variation axes as maps, either from the font file itself or from a JSON list
 * keyed by lower-cased family name. Both readers build their entries through axisEntry, so a
 * caller handles the two results alike. The JSON list is read on the first lookup and kept, and
 * one shared instance serves the program.
 */
#include "catalog/details/VariationAxes.h"

#include "fontfile/VariableFontData.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>

namespace Kernova {

namespace {

QVariantMap axisEntry(const QString& tag, const QString& name, double min, double max, double def)
{
    // "value" starts out equal to the default, so a new entry describes the font before any axis
    // is moved.
    return {{QStringLiteral("tag"), tag},          {QStringLiteral("name"), name},
            {QStringLiteral("min"), min},          {QStringLiteral("max"), max},
            {QStringLiteral("default"), def},      {QStringLiteral("value"), def}};
}

}  // namespace

QVariantList variableAxesFromFile(const QString& path)
{
    QVariantList list;
    VariableFontData data;
    if (!extractVariableFontData(path.toStdString(), data))
        return list;
    for (const VariationAxis& a : data.axes)
        list.append(axisEntry(QString::fromStdString(a.tag), QString::fromStdString(a.name), a.min, a.max,
                              a.defaultValue));
    return list;
}

BuiltInVariableAxes::BuiltInVariableAxes(QString source) : m_source(std::move(source)) {}

QVariantList BuiltInVariableAxes::axesFor(const QString& family)
{
    // Held over the load as well as the lookup: a second thread arriving during the first read
    // waits for the parsed list instead of finding m_loaded set and the list still empty.
    std::lock_guard lock(m_mutex);
    if (!m_loaded) {
        m_loaded = true;  // a missing or broken list is not tried again
        QFile file(m_source);
        if (file.open(QIODevice::ReadOnly))
            m_families = QJsonDocument::fromJson(file.readAll()).object();
    }
    QVariantList list;
    const QJsonValue member = m_families.value(family.trimmed().toLower());
    if (!member.isObject())
        return list;
    const QJsonValue axes = member.toObject().value(QLatin1String("axes"));
    if (!axes.isArray())
        return list;
    for (const QJsonValue& v : axes.toArray()) {
        const QJsonObject a = v.toObject();
        list.append(axisEntry(a.value(QLatin1String("tag")).toString(), a.value(QLatin1String("name")).toString(),
                              a.value(QLatin1String("min")).toDouble(0), a.value(QLatin1String("max")).toDouble(100),
                              a.value(QLatin1String("default")).toDouble(0)));
    }
    return list;
}

BuiltInVariableAxes& BuiltInVariableAxes::instance()
{
    // The path is chosen once, on the first call. Without an application object the program's
    // directory cannot be asked for, so the resource path is used even when nothing is there.
    static BuiltInVariableAxes axes([] {
        const QString resource = QStringLiteral(":/Data/google_variable_fonts.json");
        if (QFileInfo::exists(resource) || !QCoreApplication::instance())
            return resource;
        return QCoreApplication::applicationDirPath() + QStringLiteral("/Data/google_variable_fonts.json");
    }());
    return axes;
}

}  // namespace Kernova
