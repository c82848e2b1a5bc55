/*
 * Answers the catalogue questions of the print code from plain tables that a test fills in before
 * it opens a layout. The position in the row list is the key that ties the other per-row tables
 * together, so glyphs, axes and categories stored under 0 belong to the first row. Anything not
 * filled in comes back empty rather than as an error. The helper functions at the end build rows
 * and glyph lists in the shape these tables expect.
 */
#pragma once

// A catalogue of rows given by the test, answering the print studio's
// questions from tables, and counting what it was asked.

#include "print/PrintCatalog.h"

#include <QFontDatabase>
#include <QHash>
#include <QMap>
#include <QSet>

namespace Kernova::Test {

class FakePrintCatalog : public PrintCatalog {
public:
    // Rows are keyed by position, so inserting or removing one in front shifts the meaning of
    // every number used in the tables below.
    QList<QVariantMap> rows;
    QSet<int> selected;
    QHash<int, QVariantList> glyphsByRow;
    QHash<int, QVariantList> axesByRow;
    QHash<int, QStringList> categoriesByRow;
    // Maps a collection id to its name and its members.
    QMap<QString, QPair<QString, QStringList>> collections;
    int glyphCalls = 0;

    int rowCount() const override { return int(rows.size()); }
    bool isSelected(int row) const override { return selected.contains(row); }
    // Compares the exact name, case included. The first match wins when two rows share a family,
    // and -1 means none.
    int findFontByFamily(const QString& family) override
    {
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].value(QStringLiteral("family")).toString() == family)
                return i;
        return -1;
    }
    // value() gives an empty map for a row out of range, where operator[] would assert.
    QVariantMap fontDetails(int row) override { return rows.value(row); }
    QVariantMap comprehensiveFontDetails(int, const QString&) override { return {}; }
    // The filter arguments are ignored: the full list of the row comes back, and each call is
    // counted.
    QVariantList actualFontGlyphs(int row, const QString&, const QString&) override
    {
        ++glyphCalls;
        return glyphsByRow.value(row);
    }
    QStringList actualFontCategoryNames(int row, const QString&) override { return categoriesByRow.value(row); }
    QVariantList variableAxes(int row) override { return axesByRow.value(row); }
    bool findCollection(const QString& id, QString& name, QStringList& members) override
    {
        // Tested first because operator[] on the map would insert an empty collection for an
        // unknown id. On failure name and members stay as the caller had them.
        if (!collections.contains(id))
            return false;
        name = collections[id].first;
        members = collections[id].second;
        return true;
    }
    QString registerApplicationFont(const QString& path) override
    {
        // The font is registered for the whole process and stays so. A file Qt can't load gives
        // -1, and the result is then an empty string.
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.value(0);
    }
};

// The same path is stored under both localPath and filePath, so code reading either key finds the
// file.
inline QVariantMap fontRow(const QString& family, const QString& path, const QString& format = QStringLiteral("TTF"),
                           int glyphCount = 100)
{
    return {{QStringLiteral("family"), family},
            {QStringLiteral("subfamily"), QStringLiteral("Book")},
            {QStringLiteral("localPath"), path},
            {QStringLiteral("filePath"), path},
            {QStringLiteral("format"), format},
            {QStringLiteral("glyphCount"), glyphCount},
            {QStringLiteral("designer"), QStringLiteral("Someone")},
            {QStringLiteral("foundry"), QStringLiteral("Some Foundry")},
            {QStringLiteral("version"), QStringLiteral("2.0")}};
}

// Makes consecutive UTF-16 units: a count of 3 from 0x41 gives A, B and C. Characters above 0xFFFF
// can't be made this way.
inline QVariantList glyphList(int count, char16_t first = 0x41)
{
    QVariantList out;
    for (int i = 0; i < count; ++i)
        out.append(QVariantMap{{QStringLiteral("char"), QString(QChar(char16_t(first + i)))}});
    return out;
}

}  // namespace Kernova::Test
