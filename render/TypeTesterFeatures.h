#pragma once

// How the type tester names and explains OpenType features: short, plain
// words for its feature buttons. The feature catalogue of the inspector
// words them its own way (fontfile/OpenTypeCatalog.h).

#include <QString>

namespace Kernova {

// The feature's name ("Standard Ligatures", "Stylistic Set 3"); the tag in
// capitals for a tag the table does not hold.
QString typeTesterFeatureName(const QString& tag);

// One sentence saying what the feature does; "Custom OpenType feature: <tag>"
// for a tag the table does not hold.
QString typeTesterFeatureDescription(const QString& tag);

}  // namespace Kernova
