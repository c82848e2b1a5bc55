/*
 * Passes the print studio's questions straight to the catalogue model, row numbers and file paths
 * unchanged. Collections are the exception: they are looked up in the collection store and
 * converted to Qt types.
 */
#include "app/PrintCatalogLink.h"

#include "catalog/FontCatalogModel.h"
#include "library/organisation/CollectionStore.h"

int PrintCatalogLink::rowCount() const { return m_model->rowCount(); }

bool PrintCatalogLink::isSelected(int row) const { return m_model->isSelected(row); }

int PrintCatalogLink::findFontByFamily(const QString& family) { return m_model->findFontByFamily(family); }

QVariantMap PrintCatalogLink::fontDetails(int row) { return m_model->getFontDetails(row); }

QVariantMap PrintCatalogLink::comprehensiveFontDetails(int row, const QString& filePath)
{
    return m_model->getComprehensiveFontDetails(row, filePath);
}

QVariantList PrintCatalogLink::actualFontGlyphs(int row, const QString& category, const QString& filePath)
{
    return m_model->getActualFontGlyphs(row, category, filePath);
}

QStringList PrintCatalogLink::actualFontCategoryNames(int row, const QString& filePath)
{
    return m_model->getActualFontCategoryNames(row, filePath);
}

QVariantList PrintCatalogLink::variableAxes(int row) { return m_model->getVariableAxes(row); }

bool PrintCatalogLink::findCollection(const QString& id, QString& name, QStringList& memberPaths)
{
    // An empty id is refused before the store is asked. Both false returns leave name and
    // memberPaths as the caller passed them.
    if (id.isEmpty())
        return false;
    const auto record = CollectionStore::instance().findCollection(id.toStdString());
    if (!record)
        return false;
    name = QString::fromStdString(record->name);
    // The caller may reuse its list: with three old paths in it and a collection of two, it ends
    // with two, not five.
    memberPaths.clear();
    for (const std::string& path : record->fonts)
        memberPaths << QString::fromStdString(path);
    // A collection without fonts is still found: the result is true with an empty list.
    return true;
}

QString PrintCatalogLink::registerApplicationFont(const QString& path) { return m_model->registerApplicationFont(path); }
