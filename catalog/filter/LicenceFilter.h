#pragma once

// The licence filters of the drawer, read the same way by the database
// condition of a view and by the filter in memory: both select a font by the
// class its licence classifier stored (fontfile/LicenseClassifier), the class
// its card shows.

#include <QString>

// The class a filter text selects: "opensource" ("Open Source (OFL)"),
// "commercial", "personal" or "unknown"; empty for any other text, which is
// looked for in the licence text itself.
QString licenceClassOfFilter(const QString& filter);

// Whether a file of class `fileClass` (empty counts as "unknown") is shown
// under `filterClass`. A Google font is open source whatever its file says,
// and so is in no other class.
bool licenceClassPasses(const QString& filterClass, const QString& fileClass, bool google);
