/*
 * Picks the singular or plural form of a noun for a count and joins it to the number in the
 * locale's format.
 */
#include "platform/Wording.h"

#include <QLocale>

namespace Kernova::Platform {

QString nounFor(qint64 count, const QString& one, const QString& many)
{
    if (count == 1)
        return one;
    return many.isEmpty() ? one + QLatin1Char('s') : many;
}

QString counted(qint64 count, const QString& one, const QString& many)
{
    return QLocale().toString(count) + QLatin1Char(' ') + nounFor(count, one, many);
}

}  // namespace Kernova::Platform
