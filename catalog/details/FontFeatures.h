#pragma once

// The OpenType layout features of one face of a font file, as the details
// view lists them.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <optional>

namespace Kernova {

struct OpenTypeCatalog;

// The short sample string shown on a feature's tile.
QString featureSampleGlyph(const QString& tag);

// The feature catalogue of face `faceIndex` (a collection's faces included);
// nothing when the face cannot be read or has neither GSUB nor GPOS.
std::optional<OpenTypeCatalog> readFaceFeatures(const QString& path, uint32_t faceIndex);

// One map per distinct tag in the catalogue's order: tag, name, category,
// description, sampleText, glyph, isDefaultOn. Empty on any failure.
QVariantList detailedOpenTypeFeatures(const QString& path, uint32_t faceIndex = 0);
// The distinct tags sorted by byte value. Empty on any failure.
QStringList supportedOpenTypeTags(const QString& path, uint32_t faceIndex = 0);

}  // namespace Kernova
