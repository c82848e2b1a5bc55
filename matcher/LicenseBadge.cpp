#include "matcher/LicenseBadge.h"

#include <QRegularExpression>
#include <initializer_list>

namespace Kernova::Matcher {

namespace {

bool hasWord(const QString& lowerText, const char* word)
{
    const QRegularExpression pattern(QStringLiteral("(?<![a-z0-9])") + QRegularExpression::escape(QLatin1String(word))
                                     + QStringLiteral("(?![a-z0-9])"));
    return pattern.match(lowerText).hasMatch();
}

bool hasAnyWord(const QString& lowerText, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (hasWord(lowerText, word))
            return true;
    return false;
}

QVariantMap badge(const char* category, const char* title, const char* icon, const char* colorRole, const char* desc)
{
    return {{QStringLiteral("category"), QLatin1String(category)},
            {QStringLiteral("title"), QLatin1String(title)},
            {QStringLiteral("icon"), QLatin1String(icon)},
            {QStringLiteral("iconName"), QLatin1String(icon)},
            {QStringLiteral("colorRole"), QLatin1String(colorRole)},
            {QStringLiteral("desc"), QLatin1String(desc)},
            {QStringLiteral("description"), QLatin1String(desc)}};
}

}  // namespace

QVariantMap licenseBadge(const QString& filePath, const QString& licenseCategory, const QString& text,
                         bool isSystemFont)
{
    if (filePath.isEmpty())
        return badge("commercial", "Commercial", "verified", "neutral", "Commercial License");
    const QString category = licenseCategory.isEmpty() ? QStringLiteral("unknown") : licenseCategory.toLower();
    const QString lower = text.toLower();
    if (category == QLatin1String("opensource")
        || hasAnyWord(lower, {"ofl", "open font", "sil", "apache", "mit", "gpl", "google", "public domain",
                              "creative commons", "cc-by"})) {
        const bool ofl = hasAnyWord(lower, {"ofl", "sil"});
        return badge("opensource", ofl ? "OFL / Free" : "Open Source", "check_circle", "success",
                     "Free for Personal & Commercial Use");
    }
    if (category == QLatin1String("personal")
        || hasAnyWord(lower, {"personal", "demo", "donation", "non-commercial", "freeware"}))
        return badge("personal", "Personal Use", "info", "warning", "Free for Personal Use Only");
    if (isSystemFont)
        return badge("system", "System", "computer", "info", "Operating System Font");
    return badge("commercial", "Commercial", "verified", "neutral", "Commercial / Proprietary Font");
}

}  // namespace Kernova::Matcher
