#pragma once

// The order a family's styles are listed in, and the style a view opens on,
// read from the style names: weight (Thin 100 ... Black 900, Regular 400),
// width (Ultra Condensed 1 ... Ultra Expanded 9, normal 5) and slope
// (upright 0, italic or oblique 1).

#include <QList>
#include <QVariantMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace Kernova {

struct StyleRank {
    int weight = 400;
    int width = 5;
    int slope = 0;
};

StyleRank styleRankOf(const QString& styleName);

// The rank the file itself states: OS/2 usWeightClass and usWidthClass, and
// the slope of fsSelection's italic or oblique bit (else head's macStyle
// italic bit). `faceKey` is a path or "<path>#N". Nothing for a file whose
// face or OS/2 table cannot be read, or whose classes are out of range.
std::optional<StyleRank> styleRankOfFile(const QString& faceKey);

// Indices of `styleNames` by weight, then width, then slope; equal ranks
// keep their order.
QList<int> styleDisplayOrder(const QStringList& styleNames);

// The index (into `styleNames`) of the style nearest Regular: weight 400,
// normal width, upright, in that order of importance; then the heavier of
// two at the same distance (as text engines match 400) and the shortest
// name; -1 for no styles.
int regularStyleIndex(const QStringList& styleNames);

}  // namespace Kernova

#include <QVariantList>

namespace Kernova {

// The detail view's style entries (maps with "styleName") in display order;
// each keeps its place in the row as "styleIndex". An entry that carries
// "weightClass", "widthClass" and "slope" (the file's own, as
// styleRankOfFile reads them) is ranked by those, else by its style name.
QVariantList orderDetailStyles(const QVariantList& styles);

// Where the style nearest Regular stands in orderDetailStyles(styles); 0
// for no styles.
int initialDetailStyle(const QVariantList& styles);

}  // namespace Kernova
