#pragma once

#include "analysis/ClassificationItem.h"
#include "catalog/model/FontItem.h"

#include <QList>
#include <QMetaType>
#include <QString>

// Writes the results into `rows`, each found through the path keys of the
// rows' own and style files in this same list. A style whose file matches
// takes the six properties; the row takes the class (and, for 0..8, the
// category), and the properties as well when its own file matches. Returns
// the indexes of the rows changed, ascending.
QList<int> applyClassificationItems(QList<FontItem>& rows, const QList<Kernova::ClassificationItem>& items);
