// Filling stub rows in from the database, and the visible viewport.
#include "catalog/FontCatalogModel.h"

#include "catalog/filter/CatalogLoader.h"
#include "catalog/model/RowKeys.h"
#include "db/FontDatabase.h"

#include <QCoreApplication>
#include <QReadLocker>
#include <QSet>
#include <QWriteLocker>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>

namespace {

constexpr int kHydratedRowCap = 400;
constexpr int kKeepDistance = 200;
constexpr int kViewportMargin = 20;
constexpr std::size_t kHydrationPart = 20;  // families one task reads and builds

// Held for the whole of every synchronous hydration: one at a time.
QMutex& hydrationSerialiser()
{
    static QMutex mutex;
    return mutex;
}

const QList<int> kHydratedRoles = {
    FontCatalogModel::FilePathRole,     FontCatalogModel::FileUrlRole,     FontCatalogModel::StylesRole,
    FontCatalogModel::StyleCountRole,   FontCatalogModel::SubfamilyRole,   FontCatalogModel::FormatRole,
    FontCatalogModel::GlyphCountRole,   FontCatalogModel::IsVariableRole,  FontCatalogModel::IsColorRole,
    FontCatalogModel::FileSizeRole,     FontCatalogModel::DesignerRole,    FontCatalogModel::FoundryRole,
    FontCatalogModel::LicenseRole,      FontCatalogModel::CasingRole,      FontCatalogModel::ClassificationRole,
    FontCatalogModel::ClassificationNameRole, FontCatalogModel::PrimaryScriptRole,
    FontCatalogModel::NativeSampleTextRole,   FontCatalogModel::ScriptsRole, FontCatalogModel::VersionRole,
    FontCatalogModel::LicenseCategoryRole,
};

QHash<QString, FontItem> byFamilyKey(const QList<FontItem>& built)
{
    QHash<QString, FontItem> map;
    map.reserve(built.size());
    for (const FontItem& row : built)
        map.insert(rowFamilyKey(row.family), row);  // a later row of the same key wins
    return map;
}

}  // namespace

void FontCatalogModel::refreshHydrationInputs()
{
    HydrationQueue::Inputs inputs;
    inputs.previewText = viewState.previewText();
    inputs.hasCustomPreviewText = viewState.hasCustomPreviewText();
    inputs.classificationFilter = viewState.classificationFilter();
    inputs.filter = getActiveFilterSnapshot();
    inputs.where = getActiveFilterWhereClause();
    hydration.setInputs(std::move(inputs));
}

// Queues the stub rows among `rows` [first, last] for hydration; the caller
// holds the row store's lock (or is the model's thread).
void FontCatalogModel::scheduleRangeHydration(const ShownRows& rows, int first, int last) const
{
    scheduleRangeHydration(rows, {{first, last}});
}

void FontCatalogModel::scheduleRangeHydration(const ShownRows& rows,
                                              std::initializer_list<std::pair<int, int>> ranges) const
{
    const int size = static_cast<int>(rows.size());
    if (size == 0)
        return;

    std::vector<int> stubIndexes;
    std::vector<QString> stubKeys;
    std::vector<QString> stubNames;
    // Ranges may overlap (the rows shown lie within their margins).
    const bool overlapping = ranges.size() > 1;
    QSet<int> listed;
    for (auto [first, last] : ranges) {
        last = std::min(last, size - 1);
        first = std::max(first, 0);
        for (int i = first; i <= last; ++i) {
            const FontItem& row = rows.at(i);
            if (row.hydrated || (overlapping && listed.contains(i)))
                continue;
            const QString name = row.family.trimmed();
            if (name.isEmpty())
                continue;
            if (overlapping)
                listed.insert(i);
            stubIndexes.push_back(i);
            stubKeys.push_back(rowFamilyKey(name));
            stubNames.push_back(name);
        }
    }
    if (stubIndexes.empty())
        return;
    const HydrationQueue::Claim claim = hydration.claim(stubKeys);
    if (claim.claimed.empty())
        return;

    // One part: families one task reads, builds and hands over together.
    struct Part {
        std::vector<int> rowIndexes;
        std::vector<QString> familyKeys;
        std::vector<std::string> familyNames;
    };
    struct Parts {
        std::vector<Part> parts;
        std::atomic<std::size_t> next{0};

        // The next part no task has taken or, with `rest`, every part left,
        // joined into one; an empty part once none is left.
        Part take(bool rest)
        {
            std::size_t first = next.load();
            std::size_t end = 0;
            do {
                if (first >= parts.size())
                    return {};
                end = rest ? parts.size() : first + 1;
            } while (!next.compare_exchange_weak(first, end));
            Part joined = std::move(parts[first]);
            for (std::size_t i = first + 1; i < end; ++i) {
                Part& more = parts[i];
                joined.rowIndexes.insert(joined.rowIndexes.end(), more.rowIndexes.begin(), more.rowIndexes.end());
                std::move(more.familyKeys.begin(), more.familyKeys.end(), std::back_inserter(joined.familyKeys));
                std::move(more.familyNames.begin(), more.familyNames.end(), std::back_inserter(joined.familyNames));
            }
            return joined;
        }
    };
    const auto parts = std::make_shared<Parts>();
    for (std::size_t begin = 0; begin < claim.claimed.size(); begin += kHydrationPart) {
        const std::size_t end = std::min(claim.claimed.size(), begin + kHydrationPart);
        Part part;
        part.rowIndexes.reserve(end - begin);
        part.familyKeys.reserve(end - begin);
        part.familyNames.reserve(end - begin);
        for (std::size_t k = begin; k < end; ++k) {
            const size_t c = claim.claimed[k];
            part.rowIndexes.push_back(stubIndexes[c]);
            part.familyKeys.push_back(stubKeys[c]);
            part.familyNames.push_back(stubNames[c].toStdString());
        }
        parts->parts.push_back(std::move(part));
    }

    const QPointer<FontCatalogModel> self(const_cast<FontCatalogModel*>(this));
    const qint64 generation = loads.generation();
    const CatalogServices s = services;
    const HydrationQueue::Inputs inputs = claim.inputs;
    // One task a part, so that the parts are read side by side (the database
    // reads them on connections of their own) and each part's rows show as
    // soon as it is done. A task takes the next part not yet taken rather
    // than its own: on a busy machine one that starts late finds its part
    // done by one that started early, instead of holding the window back.
    // A task that finishes its part while others have not begun theirs
    // takes all of them and reads them at once: one read of many families
    // costs less than one a part.
    for (std::size_t t = 0; t < parts->parts.size(); ++t) {
        services.runTask([self, s, generation, parts, inputs] {
            for (Part part = parts->take(false); !part.rowIndexes.empty(); part = parts->take(true)) {
                QSet<QString> read;
                QList<FontItem> built =
                    buildFamilyRows(s, part.familyNames, inputs.previewText, inputs.classificationFilter,
                                    inputs.hasCustomPreviewText, inputs.filter, inputs.where, &read);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, generation, part = std::move(part), built = std::move(built), read = std::move(read)] {
                        if (self)
                            self->applyHydrationResult(generation, part.familyKeys, part.rowIndexes, built, read);
                    },
                    Qt::QueuedConnection);
            }
        });
    }
}

void FontCatalogModel::applyHydrationResult(qint64 generation, const std::vector<QString>& familyKeys,
                                            const std::vector<int>& rowIndexes, const QList<FontItem>& built,
                                            const QSet<QString>& familiesRead)
{
    const auto releasePending = [&] { hydration.release(familyKeys); };
    if (loads.generation() != generation) {
        releasePending();
        return;
    }

    const QHash<QString, FontItem> builtByKey = byFamilyKey(built);
    int lowest = -1;
    int highest = -1;
    QSet<QString> refused;
    {
        auto lists = rowStore.write();
        const HeldRows::SharedLists shared = lists->detachHeldLists();
        const int size = static_cast<int>(lists->rows.size());
        // Rows are found by their family: the list may have been reordered
        // since the request, so an index is only a hint.
        QHash<QString, int> stubsByKey;
        bool stubsIndexed = false;
        for (size_t k = 0; k < familyKeys.size(); ++k) {
            const QString& key = familyKeys[k];
            int index = rowIndexes[k];
            if (index >= size || lists->rows.at(index).hydrated || rowFamilyKey(lists->rows.at(index).family) != key) {
                if (!stubsIndexed) {
                    for (int i = 0; i < size; ++i) {
                        if (!lists->rows.at(i).hydrated)
                            stubsByKey.insert(rowFamilyKey(lists->rows.at(i).family), i);
                    }
                    stubsIndexed = true;
                }
                index = stubsByKey.value(key, -1);
                if (index < 0 || lists->rows.at(index).hydrated)
                    continue;
            }
            const auto found = builtByKey.constFind(key);
            if (found != builtByKey.constEnd()) {
                lists->storeHydratedRow(index, *found, true);
            } else {
                // Either the view's filters refused the family's records
                // (a stub let through by a condition that could not decide),
                // and it goes; or the database holds no such family, and the
                // row keeps its stub values. Neither is asked for again.
                lists->rows[index].hydrated = true;
                if (familiesRead.contains(key))
                    refused.insert(key);
            }
            lists->hydratedRows.of(lists->rows).insert(index);
            lowest = lowest < 0 ? index : std::min(lowest, index);
            highest = std::max(highest, index);
        }
        // Scrolling through a long list keeps a bounded number of rows
        // complete, on this path as on the synchronous one.
        if (lowest >= 0)
            lists->evictFarRows(lowest, kHydratedRowCap, kKeepDistance);
        lists->reattachHeldLists(shared);
    }
    releasePending();
    if (lowest >= 0)
        emit dataChanged(index(lowest), index(highest), kHydratedRoles);
    if (!refused.isEmpty())
        dropRefusedStubs(generation, refused);
}

void FontCatalogModel::dropRefusedStubs(qint64 generation, const QSet<QString>& familyKeys)
{
    if (loads.generation() != generation)
        return;
    // Last first, so that the places found stay right while rows go.
    std::vector<int> places;
    {
        const auto lists = rowStore.owned();
        for (int i = 0; i < lists->rows.size(); ++i) {
            const FontItem& row = lists->rows.at(i);
            if (row.styles.isEmpty() && familyKeys.contains(rowFamilyKey(row.family)))
                places.push_back(i);
        }
    }
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        removeShownRow(*it, [this, row = *it] {
            auto lists = rowStore.write();
            lists->rows.removeAt(row);
            lists->hydratedRows.follow();
        });
    }
}

void FontCatalogModel::ensureRangeHydrated(int first, int last)
{
    std::vector<int> indexes;
    std::vector<std::string> names;
    {
        auto lists = rowStore.read();
        const int size = static_cast<int>(lists->rows.size());
        if (size == 0)
            return;
        first = std::max(first, 0);
        last = std::min(last, size - 1);
        if (last < first)
            return;
    }
    QMutexLocker serial(&hydrationSerialiser());
    {
        auto lists = rowStore.read();
        for (int i = first; i <= last && i < lists->rows.size(); ++i) {
            if (!lists->rows.at(i).hydrated) {
                indexes.push_back(i);
                names.push_back(lists->rows.at(i).family.toStdString());
            }
        }
    }
    if (indexes.empty())
        return;
    const HydrationQueue::Inputs inputs = hydration.inputs();
    QSet<QString> read;
    const QList<FontItem> built = buildFamilyRows(services, names, inputs.previewText, inputs.classificationFilter,
                                                  inputs.hasCustomPreviewText, inputs.filter, inputs.where, &read);
    const QHash<QString, FontItem> builtByKey = byFamilyKey(built);
    QSet<QString> refused;
    {
        auto lists = rowStore.write();
        const HeldRows::SharedLists shared = lists->detachHeldLists();
        for (size_t k = 0; k < indexes.size(); ++k) {
            const int index = indexes[k];
            if (index >= lists->rows.size() || lists->rows.at(index).hydrated)
                continue;
            const QString key = rowFamilyKey(lists->rows.at(index).family);
            const auto found = builtByKey.constFind(key);
            if (found != builtByKey.constEnd()) {
                lists->storeHydratedRow(index, *found, false);
            } else {
                lists->rows[index].hydrated = true;
                if (read.contains(key))
                    refused.insert(key);
            }
            lists->hydratedRows.of(lists->rows).insert(index);
        }
        if (!built.isEmpty())
            lists->evictFarRows(first, kHydratedRowCap, kKeepDistance);
        lists->reattachHeldLists(shared);
    }
    // The caller may go on reading the rows it asked for: refused stubs go
    // from the event loop, as the views hear of the change.
    if (!refused.isEmpty()) {
        const qint64 generation = loads.generation();
        QMetaObject::invokeMethod(
            this, [this, generation, refused] { dropRefusedStubs(generation, refused); }, Qt::QueuedConnection);
    }
    if (built.isEmpty())
        return;
    // Reaches the views from the event loop, after the caller returned.
    QMetaObject::invokeMethod(
        this,
        [this, first, last] {
            const int size = rowCount();
            if (last >= first && first < size)
                emit dataChanged(index(first), index(std::min(last, size - 1)));
        },
        Qt::QueuedConnection);
}

// `specimenHeight` is the pixel height the grid's cards ask specimens at;
// the warm-up renders at that height (the last one given when -1).
void FontCatalogModel::updateVisibleViewport(int firstVisible, int lastVisible, int specimenHeight)
{
    viewport.show(firstVisible, lastVisible, specimenHeight);
    if (!viewport.worker())
        return;
    QList<SpecimenWarmupRequest> requests;
    int start = 0;
    {
        auto lists = rowStore.read();
        const int size = static_cast<int>(lists->rows.size());
        if (size == 0 || firstVisible < 0 || firstVisible >= size)
            return;
        start = std::max(0, firstVisible - kViewportMargin);
        const int end = std::min(std::max(firstVisible, lastVisible) + kViewportMargin, size - 1);
        if (end < start)
            return;
        // The rows on screen first, then the margins around them.
        scheduleRangeHydration(lists->rows, {{firstVisible, std::max(firstVisible, lastVisible)}, {start, end}});
        requests.reserve(end - start + 1);
        for (int i = start; i <= end; ++i) {
            const FontItem& row = lists->rows.at(i);
            if (!row.hydrated || row.filePath.isEmpty())
                continue;
            // What the row's card asks for: its file, its text, its height.
            SpecimenWarmupRequest r;
            r.filePath = row.filePath;
            r.lastWriteTime = row.lastWriteTime;
            r.fileSize = row.fileSize;
            r.isColorFont = row.isColor;
            r.previewText = cardPreviewText(row);
            if (r.previewText.isEmpty())
                r.previewText = row.family;
            r.targetHeight = viewport.specimenHeight();
            requests.append(std::move(r));
        }
    }
    viewport.request(firstVisible, lastVisible, requests, kViewportMargin, start);
}
