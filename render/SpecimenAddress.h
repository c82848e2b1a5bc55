#pragma once

// The addresses of specimen pictures, built by the same code for every view:
// the counterpart of parseSpecimenQuery (SpecimenRequest.h), which reads them
// in the "fontspecimen" image provider.

#include <QString>
#include <QStringList>

#include <optional>

namespace Kernova {

// A text raster of the detail view (its type tester and waterfall).
struct TextRasterRequest {
    int row = 0;
    QString text;
    double pixelSize = 0;
    double wrapWidth = 0;   // 0: one line
    int alignment = 0;      // 0 left, 1 centre, 2 right, 3 justified (drawn right-aligned)
    QString textColor;      // "" for the provider's default
    double lineHeight = 0;  // at most 0.5: the provider's default
    double tracking = 0;
    bool italic = false;
    double supersample = 1;
    QString path;
    QString axes;           // "tag:value" pairs joined by ","
    // The active feature tags, in any order; none given or the default set
    // is not sent.
    std::optional<QStringList> features;
};

// "" for an empty text.
QString textRasterAddress(const TextRasterRequest& r);

// The specimen line of a card, list row or preview.
struct PreviewRequest {
    QString filePath;    // the face's file (or its address for a Google font)
    int row = -1;        // the catalogue row, -1 when none
    QString familyName;
    QString styleName;
    QString text;        // as shown, letter case applied
    double height = 0;   // 0 or less: 56
    bool isGoogle = false;
    QString axes;        // "tag=value" pairs joined by ","
    QString textColor;   // "#rrggbb" or "#aarrggbb"; "" for the provider's default
    int wrapWidth = 0;   // 0: one line
};

// "" when the request names nothing to draw: no file, and no Google row or
// family.
QString previewAddress(const PreviewRequest& r);

// One glyph cell, or the inspector's large glyph (with axes). A combining
// mark (or any glyph of the "Marks" category) is drawn on a dotted circle.
QString glyphCellAddress(int row, const QString& glyph, const QString& category, int height,
                         const QString& textColor, const QString& path, const QString& axes);

// A glyph search result cell.
QString searchCellAddress(int row, const QString& glyph, double cellSize, const QString& path);

// A glyph palette cell of a colour font.
QString paletteCellAddress(int row, const QString& glyph, const QString& path);

// The feature tags a text raster leaves out: the shaper's own defaults.
QStringList defaultSpecimenFeatures();

// Whether two lists hold the same feature tags, in any order.
bool sameFeatureSet(QStringList a, QStringList b);

// A glyph as a cell shows it: a combining mark (or any glyph of the "Marks"
// category) on a dotted circle.
QString glyphDisplayText(const QString& glyph, const QString& category);

}  // namespace Kernova
