/*
 * Answers the matcher's library questions by passing each one on to the catalogue model, the
 * activation engine, the collection store or the font database. linkMatcherToCatalog hands the
 * adapter over before it connects the model's signals, so the matcher has its library by the time
 * a notice arrives.
 */
#include "app/MatcherCatalogLink.h"

#include "activation/FontActivator.h"
#include "catalog/FontCatalogModel.h"
#include "library/organisation/CollectionStore.h"
#include "db/FontDatabase.h"
#include "matcher/FontMatcherController.h"
#include "matcher/MatcherLibrary.h"

#include <QPointer>

namespace {

class CatalogMatcherLibrary final : public MatcherLibrary {
public:
    CatalogMatcherLibrary(FontCatalogModel& model, Kernova::FontDatabase& database)
        : m_model(&model), m_database(database)
    {
    }

    bool isFontActive(const QString& path) override
    {
        return FontActivator::getInstance().isFontActive(path.toStdString());
    }
    bool isFavorite(const QString& path) override
    {
        return CollectionStore::instance().isFavorite(path.toStdString());
    }
    void toggleFavorite(const QString& path) override
    {
        CollectionStore::instance().toggleFavorite(path.toStdString());
    }
    void setActivationAsync(const QString& path, bool active, const QString& family) override
    {
        // Once the model is gone the request is dropped and nothing reports back to the matcher.
        if (m_model)
            m_model->setPathActivationAsync(path, active, family);
    }
    int findFontByFamily(const QString& family) override
    {
        return m_model ? m_model->findFontByFamily(family) : -1;
    }
    std::optional<FamilyFiles> familyFiles(int row) override
    {
        FontItem item;
        // The row is read into a local item, so the result is built from that and not from the
        // model's own storage. A row the model refuses, like a destroyed model, gives nullopt and
        // not an empty FamilyFiles.
        if (!m_model || !m_model->getFontRowSnapshot(row, item))
            return std::nullopt;
        FamilyFiles files;
        files.filePath = item.filePath;
        files.localPath = item.localPath;
        for (const FontStyleItem& style : std::as_const(item.styles))
            files.styles.push_back({style.styleName, style.filePath, style.localPath, style.isVariable});
        return files;
    }
    QString licenseClass(const QString& path) override
    {
        // The query takes a list but gets one path, so the first row is the answer. An unknown
        // path and a record without a class both come back as an empty string.
        const std::vector<Kernova::DbFontRecord> rows = m_database.getFontsByPaths({path.toStdString()});
        return rows.empty() ? QString() : QString::fromStdString(rows.front().licenseCategory);
    }

private:
    // The model outlives the controller's threads (they are joined before
    // the databases close); the guard covers GUI-thread calls after that.
    QPointer<FontCatalogModel> m_model;
    // Unlike the model this reference has no guard, so the database object must outlive the
    // adapter.
    Kernova::FontDatabase& m_database;
};

}  // namespace

void linkMatcherToCatalog(FontMatcherController& matcher, FontCatalogModel& model)
{
    // No copy of the shared pointer is kept here: the adapter lives as long as the matcher's side
    // holds it.
    matcher.setLibrary(std::make_shared<CatalogMatcherLibrary>(model, Kernova::FontDatabase::getInstance()));
    // Qt drops these connections when either object is destroyed. Linking the same pair twice
    // would deliver each notice twice.
    QObject::connect(&model, &FontCatalogModel::fontActivationChanged, &matcher,
                     &FontMatcherController::onFontActivationChanged);
    QObject::connect(&model, &FontCatalogModel::downloadFinished, &matcher,
                     &FontMatcherController::onGoogleFontDownloaded);
    // The matcher keeps the catalogue's fonts between runs: whatever changes
    // the files, their count or their classes drops that list.
    for (auto changed : {&FontCatalogModel::totalCountChanged, &FontCatalogModel::ingestionChanged,
                         &FontCatalogModel::aiClassificationChanged})
        QObject::connect(&model, changed, &matcher, &FontMatcherController::onCatalogueChanged);
}
