#pragma once

#include <QString>
#include <QVariantMap>

namespace Kernova::Matcher {

// The licence badge of a result from the licence texts the catalogue holds
// for the file: open, personal use, system or commercial. `text` is the
// licence, copyright, description and trademark, the path and the family;
// keywords count only as whole words ("Summit" is not "mit"). A file in the
// system's font folders is a system font. Keys: category, title, icon,
// iconName, colorRole, desc (also as "description", which the font card reads).
QVariantMap licenseBadge(const QString& filePath, const QString& licenseCategory, const QString& text,
                         bool isSystemFont);

}  // namespace Kernova::Matcher
