#pragma once

#include "catalog/model/CatalogFilterSnapshot.h"
#include "catalog/model/FontItem.h"
#include "catalog/model/ShownRows.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The in-memory filter of the catalogue: the rows a view shows, chosen from
// rows the model already holds. Plain functions of their inputs; the model
// copies its state into RowFilterInputs once per pass.

struct RowFilterInputs {
    int filterMode = 0;
    int sortMode = 0;
    bool groupByFamily = true;
    QString searchText;    // as typed; trimmed and lower-cased by the filter
    QString categoryText;  // as set; trimmed and lower-cased by the filter
    QString activeFolderPath;
    CatalogFilterSnapshot snapshot;  // classification, property and advanced filters
    QString designer;
    QString foundry;
    QString license;
    QString script;  // as typed; normalised by the filter
    bool facetVariable = false;
    bool facetColor = false;
    bool facetOpenType = false;
    bool facetMonospace = false;
    QStringList activeFilterTags;
    QHash<QString, QSet<QString>> tagPathKeys;        // tag id -> path keys of its fonts
    QHash<QString, QStringList> tagNamesByPath;       // path key -> names of its tags
    struct NamedPaths {
        QString name;
        QSet<QString> paths;  // path keys and paths as stored
    };
    QList<NamedPaths> collections;
    // Whether a file belongs to the operating system, and whether a font is
    // protected; both optional (absent: never).
    std::function<bool(const QString& path)> isSystemFontPath;
    std::function<bool(const QString& family, const QString& path)> isProtectedFont;

    bool hasFacets() const { return facetVariable || facetColor || facetOpenType || facetMonospace; }
};

// The key a path is looked up under in the tag and membership sets.
QString rowPathKey(const QString& path);

// The library filter keeps the folded texts of the last list it filtered,
// for the next keystroke. Lets go of them once no one else holds that list
// (it was replaced); the row store calls it after every write. Any thread.
void releaseFoldedTextsOfUnheldLists();

// True when `path` is `folder` or lies below it; whole path components are
// compared (a folder /fonts does not hold /fonts2/a.ttf).
bool isPathInsideFolder(const QString& path, const QString& folder);

namespace RowFilterPass {
struct Prepared;
}
// The search and category test of the views that filter whole families:
// the row answers the search by the catalogue's search rule (a style of it
// holds every word), and the category contains the category text unless
// that is empty or "all".
bool searchAndCategoryPass(const FontItem& row, const RowFilterPass::Prepared& p);

// The whole-library path: filters the source row by row and style by style,
// emits one row per family (its first passing style) or, ungrouped or for a
// search of style words only, one row per passing style. When `preFiltered`
// and nothing needs filtering, the source is taken as it is. A family shown
// with the style its held row describes is shown by its place in `source`,
// not copied.
ShownRows filterLibraryShown(const QList<FontItem>& source, bool preFiltered, const RowFilterInputs& in,
                             bool hasActiveFilters);
// The same rows as a list of their own.
QList<FontItem> filterLibraryRows(const QList<FontItem>& source, bool preFiltered, const RowFilterInputs& in,
                                  bool hasActiveFilters);

// Google rows added to the colour and variable results: whole rows with
// that flag that pass the search and the category.
void appendGoogleFlagRows(ShownRows& rows, const QList<FontItem>& googleRows, const RowFilterInputs& in);

// Keeps the rows that carry every active tag on their own file or the file
// (or web address) of one of their styles.
void applyTagFilter(QList<FontItem>& rows, const QStringList& tags, const QHash<QString, QSet<QString>>& tagPathKeys);
void applyTagFilter(ShownRows& rows, const QStringList& tags, const QHash<QString, QSet<QString>>& tagPathKeys);

// Keeps the rows for which every switched-on facet holds (row or any style).
void applyFacetPass(QList<FontItem>& rows, const RowFilterInputs& in);

// The rows as the view shows them: as they are when grouped, else one row
// per style that passes the snapshot.
QList<FontItem> groupOrFlatten(const QList<FontItem>& rows, const RowFilterInputs& in);

// The Google Fonts view: catalogue rows filtered, in catalogue order.
QList<FontItem> filterGoogleViewRows(const QList<FontItem>& googleRows, const RowFilterInputs& in);

// The System Fonts view: held system rows filtered and sorted.
QList<FontItem> filterSystemViewRows(const QList<FontItem>& source, const RowFilterInputs& in);

// The favourites or collection rows chosen from held rows: a row is a member
// when it is flagged favourite (favourites only) or its file, or the file or
// web address of a style, is in `members` (paths as stored and their keys).
// Then search, category, minimum glyphs (favourites), Google members, tags,
// facets, flattening and the limited sort.
QList<FontItem> selectMemberRows(const QList<FontItem>& held, const QList<FontItem>& googleRows,
                                 const QSet<QString>& members, bool favoritesView, const RowFilterInputs& in);

// Search, category, tags, flattening: what runs again over cached view rows.
QList<FontItem> refilterCachedViewRows(const QList<FontItem>& cached, const RowFilterInputs& in,
                                       bool applyGlyphMinimum);

// Key of the one-slot view cache of the path-list views.
QString pathListCacheKey(int filterMode, const QString& collectionId, int memberCount, int revision);
// Key of the Active view's cache.
QString activeViewCacheKey(int activeCount, int revision);

// SQL text helpers for callers that still build a clause as text: every
// single quote doubled; a clause appended in brackets, joined by " AND ".
QByteArray escapeSqlQuotes(const QByteArray& text);
void appendWhereClause(QByteArray& where, const QByteArray& clause);
