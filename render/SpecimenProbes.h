#pragma once

// Small tests the specimen renderers base their decisions on: whether an
// image carries ink, what a font file declares (italic, axes, colour tables),
// and whether a text needs shaping. The file tests read only the table
// directory and a few table bytes, never throw, and answer false for a file
// they cannot read.

#include <QImage>
#include <QString>

#include <cstdint>
#include <span>

namespace Kernova {

bool isBlankSpecimenImage(const QImage& image, int textLength);

bool hasCustomVariationAxes(const QString& fontPath);
bool isItalicFontFile(const QString& fontPath);
bool hasFvarTable(const QString& fontPath);

bool containsComplexScriptText(const QString& text);
bool containsShapingScriptText(const QString& text);

// Colour formats, from the table directory alone.
bool hasColrColorGlyphs(const QString& fontPath);
bool hasSvgGlyphDocuments(const QString& fontPath);
// False when the file's `SVG ` table has a damaged document index
// (svgTableIndexIsSound): such a font must not reach a FreeType colour load,
// ours or Qt's. True when there is no such table or it is sound.
bool hasSoundSvgIndex(const QString& fontPath);
// The same for a file's bytes (every face of a collection).
bool bytesHaveSoundSvgIndex(std::span<const uint8_t> bytes);
bool hasBitmapColorTables(const QString& fontPath);
bool isColorFontFile(const QString& fontPath);

}  // namespace Kernova
