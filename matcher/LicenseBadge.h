#pragma once

#include <QString>
#include <QVariantMap>

namespace Kernova::Matcher {

// The licence badge of a result from the licence class the catalogue stored
// for its file, through the table every licence badge uses. Keys: category,
// title, icon, iconName, colorRole, desc (also as "description", which the
// font card reads).
QVariantMap licenseBadge(const QString& licenseCategory, bool isGoogle, bool isSystemFont);

}  // namespace Kernova::Matcher
