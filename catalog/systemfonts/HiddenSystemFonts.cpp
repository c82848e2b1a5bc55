#include "catalog/systemfonts/HiddenSystemFonts.h"

namespace HiddenSystemFonts {

std::mutex& mutex()
{
    static std::mutex m;
    return m;
}

std::optional<QSet<QString>>& sharedLocked()
{
    static std::optional<QSet<QString>> set;
    return set;
}

QSet<QString> snapshot()
{
    std::lock_guard lock(mutex());
    return sharedLocked().value_or(QSet<QString>());
}

QString normalize(const QString& name)
{
    return name.trimmed().toLower();
}

}  // namespace HiddenSystemFonts
