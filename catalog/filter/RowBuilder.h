#pragma once

#include "catalog/filter/ScriptRules.h"
#include "catalog/filter/SearchRank.h"
#include "catalog/model/CatalogFilterSnapshot.h"
#include "catalog/model/FontItem.h"
#include "db/DbFontRecord.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

// Paths as sets of UTF-8 texts, for the active and favourite look-ups of the
// row builder.
using PathSet = std::unordered_set<std::string>;

// Milliseconds spent in the row builder's phases.
struct RowBuildTiming {
    qint64 groupingMs = 0;
};

// Which of `paths` exist, one answer per path in order; called once per
// build with every style file, off the GUI thread.
using FileExistenceCheck = std::function<std::vector<bool>(const QStringList& paths)>;

// The usual check: a file exists when its volume is mounted and the file is
// there (the files are examined on a few threads).
std::vector<bool> existingFontFiles(const QStringList& paths);

// The system fonts the user hid (family names or file paths, compared
// without case), shared by every row build: their records give no row and
// no style. Any thread.
void setSharedHiddenSystemFonts(const QSet<QString>& names);
QSet<QString> sharedHiddenSystemFontsCopy();

// Display name of a classification number (0..8); empty for anything else.
QString classificationName(int classification);

// Groups database records (one per font file) into family rows, one per
// family (a library copy of a system family with another version gets a row
// of its own). Each style's colour, weight, width, case and spacing are read
// from its names and path where the record says nothing; the family's class
// comes from the styles' votes and its name. Rows whose files are in
// `activePaths` are active, those in `favoritePaths` favourites; family ids
// count up from `firstFamilyId`, one per family, also for families left out;
// the rows come back sorted by name. The representative style is the one
// that best fits a regular upright style and the view's filters. A family is
// left out when `classificationFilter` is set and neither it nor a style has
// that class, or when a property filter of `filter` is set and no style has
// that value. With `fileExists`, styles whose files are gone are left out
// (and a family without any); all files are checked in one call.
QList<FontItem> groupRecordsIntoRows(const std::vector<Kernova::DbFontRecord>& records, const PathSet& activePaths,
                                     const PathSet& favoritePaths, const QString& previewText, int firstFamilyId,
                                     RowBuildTiming* timing, int classificationFilter, bool hasCustomPreviewText,
                                     const CatalogFilterSnapshot& filter,
                                     const FileExistenceCheck& fileExists = {});

// True when the trimmed text consists of style words only ("bold italic").
bool isQueryOnlyStyleWords(const QString& text);

// The row orders of the catalogue (unstable, in place).
// A-Z: family names compared without regard to letter case.
bool familyNameLess(const FontItem& a, const FontItem& b);
void sortItemsByName(QList<FontItem>& rows);
void sortItemsByNameDescendingGrouped(QList<FontItem>& rows);
void sortItemsByDateAdded(QList<FontItem>& rows);
void sortItemsByFileSize(QList<FontItem>& rows);
void sortItemsByStyleCount(QList<FontItem>& rows);
void sortItemsBySearchRank(QList<FontItem>& rows, const QString& query);
void shuffleItems(QList<FontItem>& rows);
