/*
 * Looks up the badge text for a licence category and the font's origin, and hands it on as a map
 * whose keys the view reads.
 */
#include "matcher/LicenseBadge.h"

#include "fontfile/LicenseClassifier.h"

namespace Kernova::Matcher {

QVariantMap licenseBadge(const QString& licenseCategory, bool isGoogle, bool isSystemFont)
{
    const LicenseBadgeText& b = licenseBadgeText(licenseCategory.toStdString(), isGoogle, isSystemFont);
    // "category" holds the table entry's shown text, not the category passed in.
    return {{QStringLiteral("category"), QLatin1String(b.shown)},
            {QStringLiteral("title"), QLatin1String(b.title)},
            {QStringLiteral("icon"), QLatin1String(b.icon)},
            {QStringLiteral("iconName"), QLatin1String(b.icon)},
            {QStringLiteral("colorRole"), QLatin1String(b.colorRole)},
            {QStringLiteral("desc"), QLatin1String(b.description)},
            {QStringLiteral("description"), QLatin1String(b.description)}};
}

}  // namespace Kernova::Matcher
