#pragma once

// Catalogue rows of the Google Fonts families: built from the plain entries
// of the catalogue document, and updated when one style's file arrives.

#include "catalog/model/FontItem.h"
#include "db/DbFontRecord.h"
#include "google/GoogleCatalogDocument.h"

#include <QList>

#include <vector>

struct HeldRows;

// One complete row (no hydration needed) per entry, in document order.
QList<FontItem> googleCatalogRows(const std::vector<Kernova::Google::GoogleFamilyEntry>& entries);

// The file of one style arrived: that style (the row's own style when
// `style` is empty) points at `localPath` and counts as downloaded; the row
// itself does so only when it is the row's own style. Other styles keep
// their files, so activating one style never activates another.
// Returns whether anything changed.
bool markGoogleFileDownloaded(FontItem& row, const QString& style, const QString& localPath);

// The file of one style of `family` (or, without a family, of shown row
// `row`) arrived: the Google catalogue row of that family, the Google rows
// of that name among the shown rows and the held lists point at it. A local
// family of the same name keeps its own files. Under the row store's write
// lock; returns the shown rows that changed.
QList<int> markDownloadedInLists(HeldRows& lists, const QString& family, int row, const QString& localPath,
                                 const QString& style);

// A family the local catalogue already holds is not downloaded: each style
// of `googleRows` that an installed record of the same family and style
// (letter case, spaces and hyphens aside; "Roman", "Book" and "Normal" read
// as Regular) provides points at that record's file and counts as
// downloaded, as markGoogleFileDownloaded does. Google records themselves
// (cached downloads) and records without a local file are not taken.
// Returns the number of styles given a file.
int useInstalledFiles(QList<FontItem>& googleRows, const std::vector<Kernova::DbFontRecord>& installed);
