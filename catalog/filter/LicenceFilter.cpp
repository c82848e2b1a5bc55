/*
 * Turns a filter text into a class name by case-insensitive word search, then tests fonts against
 * that name by exact comparison.
 */
#include "catalog/filter/LicenceFilter.h"

QString licenceClassOfFilter(const QString& filter)
{
    const auto has = [&](const char* word) { return filter.contains(QLatin1String(word), Qt::CaseInsensitive); };
    // The first match wins: a text with both "OFL" and "Commercial" gives "opensource".
    if (has("Open Source") || has("OFL"))
        return QStringLiteral("opensource");
    if (has("Commercial"))
        return QStringLiteral("commercial");
    if (has("Personal"))
        return QStringLiteral("personal");
    if (has("Unknown"))
        return QStringLiteral("unknown");
    return {};
}

bool licenceClassPasses(const QString& filterClass, const QString& fileClass, bool google)
{
    if (google)
        return filterClass == QLatin1String("opensource");
    // An empty filterClass matches no file, since an empty fileClass becomes "unknown" before the
    // comparison.
    return filterClass == (fileClass.isEmpty() ? QStringLiteral("unknown") : fileClass);
}
