#include "library/organisation/CollectionJson.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace CollectionJson {

QJsonArray stringArray(const std::vector<std::string>& items)
{
    QJsonArray a;
    for (const std::string& s : items)
        a.append(qs(s));
    return a;
}

std::string compactJson(const QJsonValue& v)
{
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact).toStdString();
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).toStdString();
    if (v.isBool())
        return v.toBool() ? "true" : "false";
    if (v.isDouble()) {
        const double d = v.toDouble();
        const auto i = v.toInteger();
        return static_cast<double>(i) == d ? std::to_string(i) : QString::number(d, 'g', 17).toStdString();
    }
    return "null";
}

std::optional<std::string> rulesText(const QJsonValue& rules)
{
    if (rules.isUndefined() || rules.isNull())
        return std::string();
    if (rules.isObject())
        return compactJson(rules);
    if (rules.isString()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(rules.toString().toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            return compactJson(doc.object());
    }
    return std::nullopt;
}

QJsonValue rulesValue(const std::string& rules)
{
    if (rules.empty())
        return QJsonObject();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(rules), &error);
    if (error.error != QJsonParseError::NoError)
        return qs(rules);
    if (doc.isObject())
        return doc.object();
    return doc.array();
}

void readSettings(Reader& r, ConfigSettings& s, bool allFields, const ConfigSettings& fallback)
{
    s.customManagedDir = r.text("customManagedDir", fallback.customManagedDir);
    s.customQuarantineDir = r.text("customQuarantineDir", fallback.customQuarantineDir);
    s.customDuplicatesDir = r.text("customDuplicatesDir", fallback.customDuplicatesDir);
    s.customReportsDir = r.text("customReportsDir", fallback.customReportsDir);
    s.customAdobeDir = r.text("customAdobeDir", fallback.customAdobeDir);
    s.formatAlternativeHandling = r.text("formatAlternativeHandling", fallback.formatAlternativeHandling);
    s.autoFlagExactDuplicates = r.flag("autoFlagExactDuplicates", fallback.autoFlagExactDuplicates);
    s.alwaysTreatVersionsDistinct = r.flag("alwaysTreatVersionsDistinct", fallback.alwaysTreatVersionsDistinct);
    s.autoBackupBeforeRepair = r.flag("autoBackupBeforeRepair", fallback.autoBackupBeforeRepair);
    s.autoQuarantineFatal = r.flag("autoQuarantineFatal", fallback.autoQuarantineFatal);
    s.scanSubfolders = r.flag("scanSubfolders", fallback.scanSubfolders);
    s.autoSyncAdobe = r.flag("autoSyncAdobe", fallback.autoSyncAdobe);
    s.defaultPreviewText = r.text("defaultPreviewText", fallback.defaultPreviewText);
    s.defaultPreviewSize = r.int32("defaultPreviewSize", fallback.defaultPreviewSize);
    if (!allFields)
        return;
    s.fontPreviewRenderMode = r.text("fontPreviewRenderMode", fallback.fontPreviewRenderMode);
    s.enablePreviewGradient = r.flag("enablePreviewGradient", fallback.enablePreviewGradient);
    s.enableCardVirtualization = r.flag("enableCardVirtualization", fallback.enableCardVirtualization);
    s.appTheme = r.text("appTheme", fallback.appTheme);
    s.lastLoggedInUserEmail = r.text("lastLoggedInUserEmail", fallback.lastLoggedInUserEmail);
}

QJsonObject settingsObject(const ConfigSettings& s, bool allFields)
{
    QJsonObject o;
    o["customManagedDir"] = qs(s.customManagedDir);
    o["customQuarantineDir"] = qs(s.customQuarantineDir);
    o["customDuplicatesDir"] = qs(s.customDuplicatesDir);
    o["customReportsDir"] = qs(s.customReportsDir);
    o["customAdobeDir"] = qs(s.customAdobeDir);
    o["formatAlternativeHandling"] = qs(s.formatAlternativeHandling);
    o["autoFlagExactDuplicates"] = s.autoFlagExactDuplicates;
    o["alwaysTreatVersionsDistinct"] = s.alwaysTreatVersionsDistinct;
    o["autoBackupBeforeRepair"] = s.autoBackupBeforeRepair;
    o["autoQuarantineFatal"] = s.autoQuarantineFatal;
    o["scanSubfolders"] = s.scanSubfolders;
    o["autoSyncAdobe"] = s.autoSyncAdobe;
    o["defaultPreviewText"] = qs(s.defaultPreviewText);
    o["defaultPreviewSize"] = s.defaultPreviewSize;
    if (allFields) {
        o["fontPreviewRenderMode"] = qs(s.fontPreviewRenderMode);
        o["enablePreviewGradient"] = s.enablePreviewGradient;
        o["enableCardVirtualization"] = s.enableCardVirtualization;
        o["appTheme"] = qs(s.appTheme);
        o["lastLoggedInUserEmail"] = qs(s.lastLoggedInUserEmail);
    }
    return o;
}

}  // namespace CollectionJson
