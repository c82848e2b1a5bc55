#pragma once

// A restore report as the views and the clipboard show it.

#include "backup/RestoreReport.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace Kernova::Backup {

// The report as a map ("success", the counters, "reportFilePath",
// "syncedCollections", "syncedTags", "skippedItems").
QVariantMap restoreReportMap(const RestoreReport& report);
// One map per missing font: "name", "postscriptName", "familyName",
// "styleName", "collection", "tags" (joined with ", "), "wasFavorite".
QVariantList missingFontsList(const RestoreReport& report);
// The clipboard text of the whole report.
QString restoreReportText(const RestoreReport& report);
// The clipboard text of the missing fonts; empty when there are none.
QString missingFontsText(const QVariantList& missing);

// What a toast says of a restore: distinct fonts connected and, when any,
// missing ("3 fonts connected, 1 missing").
QString restoredFontsText(const RestoreReport& report);

}  // namespace Kernova::Backup
