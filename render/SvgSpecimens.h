#pragma once

// Specimens as SVG documents: from the font's own SVG glyph documents, or
// from its glyph outlines (COLR version 0 layers in their palette colours).

#include <QMap>
#include <QString>

#include <string>

namespace Kernova {

// Lays the sample (at most 80 code points; empty: "HAMBURGEVONS") out with
// the font's SVG glyph documents. A font without a usable SVG table goes to
// buildOutlineSvgSpecimen. False, with svgOut empty, when nothing was drawn.
bool buildSvgGlyphSpecimen(const std::string& fontPath, const std::string& sampleText, std::string& svgOut,
                           const QMap<QString, float>& axisValues);

// The sample as glyph outlines at em 1000: one path in currentColor, or one
// group per colour layer. svgOut is left unchanged on failure.
bool buildOutlineSvgSpecimen(const std::string& fontPath, const std::string& sampleText, std::string& svgOut,
                             const QMap<QString, float>& axisValues);

// A number as the documents write it: fixed, one decimal ("-0.0" kept).
std::string svgNumber(double value);

}  // namespace Kernova
