/*
 * Declares the adapter through which printing code reads the catalogue by way of the PrintCatalog
 * interface, without depending on the model's own type.
 */
#pragma once

#include "print/PrintCatalog.h"

class FontCatalogModel;

// The print studio's view of the catalogue, over the catalogue model's
// public members and the collection store.
class PrintCatalogLink : public Kernova::PrintCatalog {
public:
    explicit PrintCatalogLink(FontCatalogModel* model) : m_model(model) {}

    int rowCount() const override;
    bool isSelected(int row) const override;
    int findFontByFamily(const QString& family) override;
    QVariantMap fontDetails(int row) override;
    QVariantMap comprehensiveFontDetails(int row, const QString& filePath) override;
    QVariantList actualFontGlyphs(int row, const QString& category, const QString& filePath) override;
    QStringList actualFontCategoryNames(int row, const QString& filePath) override;
    QVariantList variableAxes(int row) override;
    bool findCollection(const QString& id, QString& name, QStringList& memberPaths) override;
    QString registerApplicationFont(const QString& path) override;

private:
    // Not owned and not checked: it must be non-null and outlive this object, since every query
    // but findCollection dereferences it.
    FontCatalogModel* m_model;
};
