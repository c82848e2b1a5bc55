#pragma once

// What the details views read from a font file beyond the catalogue row:
// naming, licence and embedding data, and the texts that describe them.

#include <QString>
#include <QVariantMap>

#include <cstdint>

namespace Kernova {

// The embedding text of an OS/2 fsType value. Of the usage bits the least
// restrictive set one applies (Editable over Preview & Print over Restricted);
// none gives the installable text. Then the No Subsetting and Bitmap
// Embedding Only notes.
QString embeddingPermissionText(int fsType);
QString licenseCategoryTitle(const QString& category);
// "%1 KB" rounded half up; "0 KB" for 0.
QString kilobyteText(qint64 bytes);

// Adds the keys read from face 0 of `path` to `details`: the parsed names and
// licence (replacing row values only when not empty), fsType, and
// unitsPerEm and glyph count from the face's head and maxp tables.
void addFileDetails(QVariantMap& details, const QString& path);

// The face's glyph count from maxp; 0 when it cannot be read.
int faceGlyphCount(const QString& path);

}  // namespace Kernova
