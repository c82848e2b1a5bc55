#pragma once

// Catalogue rows of the Google Fonts families: built from the plain entries
// of the catalogue document, and updated when one style's file arrives.

#include "catalog/model/FontItem.h"
#include "google/GoogleCatalogDocument.h"

#include <vector>

// One complete row (no hydration needed) per entry, in document order.
QList<FontItem> googleCatalogRows(const std::vector<Kernova::Google::GoogleFamilyEntry>& entries);

// The file of one style arrived: that style (the row's own style when
// `style` is empty) points at `localPath` and counts as downloaded; the row
// itself does so only when it is the row's own style. Other styles keep
// their files, so activating one style never activates another.
// Returns whether anything changed.
bool markGoogleFileDownloaded(FontItem& row, const QString& style, const QString& localPath);
