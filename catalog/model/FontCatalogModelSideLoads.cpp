// The background loads beside the main catalogue load: the System Fonts row
// cache, the path-to-family map and the designer and foundry suggestions.
#include "catalog/FontCatalogModel.h"

#include "catalog/filter/CatalogLoader.h"
#include "catalog/model/RowKeys.h"
#include "db/FontDatabase.h"

#include <QCoreApplication>
#include <QReadLocker>
#include <QWriteLocker>

int FontCatalogModel::cachedSystemRowCount() const
{
    auto lists = rowStore.read();
    return static_cast<int>(lists->cachedSystemRows.size());
}

void FontCatalogModel::startSystemRowsCacheLoad()
{
    const QPointer<FontCatalogModel> self(this);
    // The task works from these copies and does not read the model; self is tested only inside the
    // queued call, on the application object's thread.
    const CatalogServices s = services;
    const QString previewText = viewState.previewText();
    services.runTask([self, s, previewText] {
        Kernova::FontDatabase& db = *s.database;
        const std::vector<std::string> names = db.getUniqueFontNames(0, 0, std::string(), systemFontsCondition());
        // With no names nothing is posted, and the cache keeps what it had.
        if (names.empty())
            return;
        QList<FontItem> built = buildFamilyRows(s, names, previewText, -1, false, CatalogFilterSnapshot());
        for (FontItem& row : built) {
            row.hydrated = true;
            row.isSystem = true;
            row.isActivated = true;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, built = std::move(built)] {
                if (!self)
                    return;
                auto lists = self->rowStore.write();
                // Two loads can overlap: the first result to arrive fills the cache and a later
                // one is dropped, so rows already cached are not replaced here.
                if (lists->cachedSystemRows.isEmpty())
                    lists->cachedSystemRows = built;
            },
            Qt::QueuedConnection);
    });
}

void FontCatalogModel::ensureDbPathToFamilyLoaded()
{
    // beginPathToFamilyLoad() is asked second, so a filled map does not mark a load as begun that
    // nothing would end. A load that finds no paths leaves the map empty, and a later call gets
    // past the first test again.
    if (!rowStore.owned()->dbPathToFamily.isEmpty() || !loads.beginPathToFamilyLoad())
        return;
    const QPointer<FontCatalogModel> self(this);
    const CatalogServices s = services;
    services.runTask([self, s] {
        const std::vector<Kernova::DbFontRecord> records = s.database->getFastCatalogSummary(-1, 0);
        QHash<QString, QString> map;
        map.reserve(static_cast<qsizetype>(records.size()));
        for (const auto& r : records) {
            const std::string key = normalizedPathKey(QString::fromStdString(r.filePath));
            // A path whose key comes out empty is left out. When two records share a key the later
            // one wins. The family is stored in lower case, "Open Sans" as "open sans".
            if (!key.empty())
                map.insert(QString::fromStdString(key), QString::fromStdString(r.familyName).toLower());
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, map = std::move(map)] {
                if (!self)
                    return;
                self->loads.endPathToFamilyLoad();
                // Stored before the announcement, so whoever reads the map in response finds the
                // new paths.
                self->rowStore.write()->dbPathToFamily = map;
                self->announceUserTagsChanged();
            },
            Qt::QueuedConnection);
    });
}

void FontCatalogModel::refreshMetadataAutocomplete()
{
    const QPointer<FontCatalogModel> self(this);
    const CatalogServices s = services;
    services.runTask([self, s] {
        std::vector<Kernova::AutocompleteEntry> designers;
        std::vector<Kernova::AutocompleteEntry> foundries;
        // A failed query posts nothing, so suggestions published earlier stay as they are.
        if (!s.database->getMetadataAutocomplete(designers, foundries))
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, designers = std::move(designers), foundries = std::move(foundries)] {
                if (!self)
                    return;
                self->publishAutocompleteSuggestions(designers, foundries);
            },
            Qt::QueuedConnection);
    });
}
