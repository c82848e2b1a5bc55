#pragma once

#include "catalog/model/FontItem.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace Kernova {

// One classification result of the background classifier.
struct ClassificationItem {
    QString filePath;
    int classification = -1;  // -1 or 0..8
    int propWeight = 1;
    int propWidth = 1;
    int propXHeight = 1;
    int propContrast = 1;
    int propCase = 0;
    bool isMonospace = false;
    int32_t reserved = 0;  // carried along, not read by the catalogue
};

}  // namespace Kernova

Q_DECLARE_METATYPE(Kernova::ClassificationItem)

// Writes the results into `rows`, each found through the path keys of the
// rows' own and style files in this same list. A style whose file matches
// takes the six properties; the row takes the class (and, for 0..8, the
// category), and the properties as well when its own file matches. Returns
// the indexes of the rows changed, ascending.
QList<int> applyClassificationItems(QList<FontItem>& rows, const QList<Kernova::ClassificationItem>& items);

// One-line status of a classification run in progress, e.g.
// "Visual AI: Analyzed 2 / 3 fonts (66%)...".
QString classificationProgressText(int current, int total);
