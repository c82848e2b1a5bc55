#pragma once

#include "catalog/filter/RowBuilder.h"
#include "catalog/model/CatalogFilterSnapshot.h"
#include "catalog/model/CatalogServices.h"
#include "catalog/model/FontItem.h"
#include "db/SqlCondition.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <string>
#include <vector>

// The database reads behind the catalogue model, as plain functions that run
// on a pool thread (or in a test or benchmark) and touch no model state.

// Families read in full by a load; the others start as stub rows.
inline constexpr int kInitialHydrationCount = 120;
// Families per page of the incremental fetch.
inline constexpr int kPageSize = 80;

// What a load or page needs of the model, copied on the GUI thread.
struct CatalogQuery {
    int sortMode = 0;
    QString searchText;  // trimmed
    Kernova::SqlCondition where;
    QString previewText;
    bool hasCustomPreviewText = false;
    int classificationFilter = -1;
    CatalogFilterSnapshot filter;
};

struct InitialLoadResult {
    QList<FontItem> items;
    int32_t loadedCount = 0;
    int32_t totalAvailable = 0;
};

struct PageFetchResult {
    QList<FontItem> items;
    int32_t nameCount = 0;
    int32_t offset = 0;
};

// The active-path and favourite-path sets of the row builder.
PathSet activePathSet(const CatalogServices& services);
PathSet favoritePathSet(const CatalogServices& services);

// A stub row: the family's id and name, "Regular" and "OTF", not hydrated.
FontItem makeStubRow(int32_t familyId, const QString& family);

// The rows of a database-backed view. With sort mode 0 only the first 120
// families are read in full and the others are stubs; with any other order
// every family is read. Stops early (with what it has) once `stillCurrent`
// answers false.
InitialLoadResult loadCatalogRows(const CatalogServices& services, const CatalogQuery& query,
                                  const std::function<bool()>& stillCurrent);

// One page of families from `offset` on; ids count up from `firstRowId`.
PageFetchResult fetchPageRows(const CatalogServices& services, const CatalogQuery& query, int offset, int limit,
                              int firstRowId);

// The complete rows of the named families, for hydration, built from the
// records `where` (the view's condition) admits; a family whose row fails
// the view's row filters gives none. `familiesRead` receives the row key of
// every family the database gave records of.
QList<FontItem> buildFamilyRows(const CatalogServices& services, const std::vector<std::string>& families,
                                const QString& previewText, int classificationFilter, bool hasCustomPreviewText,
                                const CatalogFilterSnapshot& filter,
                                const Kernova::SqlCondition& where = Kernova::SqlCondition(),
                                QSet<QString>* familiesRead = nullptr);

// The condition of the System Fonts view: fonts in the folders the operating
// system manages.
Kernova::SqlCondition systemFontsCondition();
