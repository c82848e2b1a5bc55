/*
 * Turns database queries into the catalogue's rows, in plain functions that keep no state between
 * calls. Most reads go in two steps: family names first, then the full records of those names,
 * which groupRecordsIntoRows() folds into rows with the help of the active and favourite path
 * sets. A load in sort mode 0 does this for the first families and appends name-only stubs for the
 * rest, which buildFamilyRows() can later replace with complete rows. Other sort modes skip the
 * names and group all matching records at once. services.database is dereferenced directly, so it
 * must be set before a read.
 */
#include "catalog/filter/CatalogLoader.h"

#include "catalog/model/RowKeys.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"

#include <QElapsedTimer>
#include <QSet>

namespace {

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// The size is passed along, so the text need not end at the first null byte.
QString qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// The hook may be unset, which gives an empty set. The paths are moved out of the container the
// hook returns.
PathSet activePathSet(const CatalogServices& services)
{
    PathSet set;
    if (services.activeFontPaths) {
        for (auto& p : services.activeFontPaths())
            set.insert(std::move(p));
    }
    return set;
}

PathSet favoritePathSet(const CatalogServices& services)
{
    PathSet set;
    if (services.favoritePaths) {
        for (auto& p : services.favoritePaths())
            set.insert(std::move(p));
    }
    return set;
}

// Subfamily and format are placeholders until the family's records are read; hydrated = false is
// what tells such a row from a complete one.
FontItem makeStubRow(int32_t familyId, const QString& family)
{
    FontItem row;
    row.familyId = familyId;
    row.family = family;
    row.subfamily = internString(QStringLiteral("Regular"));
    row.format = internString(QStringLiteral("OTF"));
    row.hydrated = false;
    return row;
}

// stillCurrent is asked after each slow step, so an outdated load stops before its next query.
// What comes back then is partial: counts without items, or items without counts. The caller has
// to check for itself that the load is still current before using the result.
InitialLoadResult loadCatalogRows(const CatalogServices& services, const CatalogQuery& query,
                                  const std::function<bool()>& stillCurrent)
{
    InitialLoadResult result;
    QElapsedTimer clock;
    clock.start();
    if (!stillCurrent())
        return result;
    Kernova::FontDatabase& db = *services.database;
    const std::string search = utf8(query.searchText);

    // These rows stay in the order the grouping returns them; the sorting at the end of the
    // function is for sort mode 0.
    if (query.sortMode != 0) {
        const std::vector<Kernova::DbFontRecord> records = db.getFontsFiltered(query.where, search);
        const qint64 queryMs = clock.elapsed();
        if (!stillCurrent())
            return result;
        if (records.empty()) {
            logInfo(QStringLiteral("[Catalog] Full catalog loaded: 0 records found (queryDb=%1ms)")
                        .arg(queryMs)
                        .toStdString());
            return result;
        }
        RowBuildTiming timing;
        result.items = groupRecordsIntoRows(records, activePathSet(services), favoritePathSet(services),
                                            query.previewText, 1, &timing, query.classificationFilter,
                                            query.hasCustomPreviewText, query.filter);
        if (stillCurrent()) {
            // The counts here are of finished rows, after grouping and the row filters, unlike the
            // name counts of the compact index below.
            result.loadedCount = result.totalAvailable = static_cast<int32_t>(result.items.size());
            logInfo(QStringLiteral("[Catalog] Full catalog loaded: families=%1 (records=%2) queryDb=%3ms "
                                   "grouping=%4ms total=%5ms")
                        .arg(result.items.size())
                        .arg(records.size())
                        .arg(queryMs)
                        .arg(timing.groupingMs)
                        .arg(clock.elapsed())
                        .toStdString());
        }
        return result;
    }

    // Compact index: every family as a row, the first ones read in full.
    const std::vector<std::string> names = db.getUniqueFontNames(0, 0, search, query.where);
    const qint64 namesMs = clock.elapsed();
    if (!stillCurrent())
        return result;
    // Both counts are of names, taken before the row filters run, so items can end up shorter than
    // either.
    result.loadedCount = result.totalAvailable = static_cast<int32_t>(names.size());
    if (names.empty())
        return result;

    // With 50 names all 50 are read in full; with 1000 the first 120 are, and 880 are left as
    // candidates for stubs.
    const size_t initial = std::min<size_t>(names.size(), kInitialHydrationCount);
    const std::vector<std::string> first(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(initial));
    QElapsedTimer phase;
    phase.start();
    const std::vector<Kernova::DbFontRecord> records = db.getFontsByNames(first, query.where);
    const qint64 recordsMs = phase.elapsed();
    if (!stillCurrent())
        return result;
    phase.restart();
    // Row ids start at 1 here, and the stubs carry on from the last one.
    QList<FontItem> rows = groupRecordsIntoRows(records, activePathSet(services), favoritePathSet(services),
                                                query.previewText, 1, nullptr, query.classificationFilter,
                                                query.hasCustomPreviewText, query.filter);
    const qint64 groupMs = phase.elapsed();
    if (!stillCurrent())
        return result;

    // The same key on both sides, so that no family is listed twice.
    QSet<QString> built;
    // Grouping may spell a family differently from the name query, so the comparison goes by
    // rowFamilyKey() and not by the raw name.
    built.reserve(rows.size());
    for (FontItem& row : rows) {
        row.hydrated = true;
        built.insert(rowFamilyKey(row.family));
    }
    rows.reserve(static_cast<qsizetype>(names.size()));
    // If 120 names gave 117 rows, the stubs are numbered from 118. A skipped name uses up no id,
    // so the numbering has no gaps.
    int32_t nextId = static_cast<int32_t>(rows.size()) + 1;
    // Starting at `initial` keeps a family that the row filters dropped from coming back as a
    // stub. The stubs themselves have passed the database condition but not yet the row filters.
    for (size_t i = initial; i < names.size(); ++i) {
        const QString name = qs(names[i]);
        if (built.contains(rowFamilyKey(name)))
            continue;
        rows.append(makeStubRow(nextId++, name));
    }
    // Sorting waits until full rows and stubs are in one list, so that both kinds are ordered by
    // the same rule. Ids were given before this and do not follow the final order.
    if (!query.searchText.isEmpty())
        sortItemsBySearchRank(rows, query.searchText);
    else
        sortItemsByName(rows);
    result.items = std::move(rows);
    logInfo(QStringLiteral("[Catalog] Compact Index loaded: totalFamilies=%1 (initialHydrated=%2) in %3ms "
                           "(names=%4ms records=%5ms group=%6ms)")
                .arg(names.size())
                .arg(initial)
                .arg(clock.elapsed())
                .arg(namesMs)
                .arg(recordsMs)
                .arg(groupMs)
                .toStdString());
    return result;
}

// Offset and limit count family names, not rows. A page of 80 names of which the filters drop 3
// gives nameCount 80 and 77 items, so nameCount is the figure that tells how far the name list has
// been read.
PageFetchResult fetchPageRows(const CatalogServices& services, const CatalogQuery& query, int offset, int limit,
                              int firstRowId)
{
    PageFetchResult result;
    result.offset = offset;
    QElapsedTimer clock;
    clock.start();
    Kernova::FontDatabase& db = *services.database;
    const std::vector<std::string> names = db.getUniqueFontNames(limit, offset, utf8(query.searchText), query.where);
    const qint64 namesMs = clock.elapsed();
    result.nameCount = static_cast<int32_t>(names.size());
    // Past the last name the result has nameCount 0 and no items, but still carries its offset.
    if (names.empty())
        return result;
    clock.restart();
    const std::vector<Kernova::DbFontRecord> records = db.getFontsByNames(names, query.where);
    const qint64 recordsMs = clock.elapsed();
    clock.restart();
    result.items = groupRecordsIntoRows(records, activePathSet(services), favoritePathSet(services), query.previewText,
                                        firstRowId, nullptr, query.classificationFilter,
                                        query.hasCustomPreviewText, query.filter);
    logDebug(QStringLiteral("[Catalog] Page offset=%1 limit=%2 -> names=%3 records=%4 items=%5 (nameQuery=%6ms "
                            "recordsQuery=%7ms grouping=%8ms)")
                 .arg(offset)
                 .arg(limit)
                 .arg(names.size())
                 .arg(records.size())
                 .arg(result.items.size())
                 .arg(namesMs)
                 .arg(recordsMs)
                 .arg(clock.elapsed())
                 .toStdString());
    return result;
}

// familiesRead lets a caller tell two cases apart when a family yields no row: its key is present
// if the database had records that the row filters then rejected, and absent if there were no
// records.
QList<FontItem> buildFamilyRows(const CatalogServices& services, const std::vector<std::string>& families,
                                const QString& previewText, int classificationFilter, bool hasCustomPreviewText,
                                const CatalogFilterSnapshot& filter, const Kernova::SqlCondition& where,
                                QSet<QString>* familiesRead)
{
    const std::vector<Kernova::DbFontRecord> records = services.database->getFontsByNames(families, where);
    if (familiesRead) {
        // Records come family by family: each family's key is made once.
        const std::string* previous = nullptr;
        // Records for A, A, B make two keys instead of three. The pointer stays valid because
        // `records` is not changed during the loop. A family that turned up again later would just
        // be inserted twice, which a set ignores.
        for (const Kernova::DbFontRecord& r : records) {
            if (previous == nullptr || *previous != r.familyName)
                familiesRead->insert(rowFamilyKey(qs(r.familyName)));
            previous = &r.familyName;
        }
    }
    if (records.empty())
        return {};
    return groupRecordsIntoRows(records, activePathSet(services), favoritePathSet(services), previewText, 1,
                                nullptr, classificationFilter, hasCustomPreviewText, filter);
}

// The test is left to the SQL function kernova_os_font_path, which must be registered on the
// connection that runs the query. The text has no placeholders, so the second member stays empty.
Kernova::SqlCondition systemFontsCondition()
{
    // The font folders the system manages stand where another platform
    // would name its Windows font folder.
    return {"kernova_os_font_path(file_path) = 1", {}};
}
