#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace Kernova {

// What the print studio reads from the font catalogue: the details of a row,
// its glyphs and axes, the selection, and the family registration used to
// turn a font file into a QFont. The application implements it over its
// catalogue model; tests give a table of their own.
class PrintCatalog {
public:
    virtual ~PrintCatalog() = default;

    virtual int rowCount() const = 0;
    virtual bool isSelected(int row) const = 0;
    virtual int findFontByFamily(const QString& family) = 0;
    virtual QVariantMap fontDetails(int row) = 0;
    virtual QVariantMap comprehensiveFontDetails(int row, const QString& filePath) = 0;
    virtual QVariantList actualFontGlyphs(int row, const QString& category, const QString& filePath) = 0;
    virtual QStringList actualFontCategoryNames(int row, const QString& filePath) = 0;
    virtual QVariantList variableAxes(int row) = 0;
    // The collection with exactly this id: its display name and member paths
    // in stored order. False when there is none.
    virtual bool findCollection(const QString& id, QString& name, QStringList& memberPaths) = 0;
    // The family name of the registered file; empty when it cannot be registered.
    virtual QString registerApplicationFont(const QString& path) = 0;
};

}  // namespace Kernova
