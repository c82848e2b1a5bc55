#pragma once

// The one entry through which font files and sample texts become specimen
// images: it tries the font's SVG glyph documents, the colour route, the
// FreeType rasteriser, the layout rasteriser and the optional library in a
// fixed order and takes the first image that carries ink.

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace Kernova {

struct SpecimenEngines;

// Draws with `engines`' renderers.
QImage renderSpecimenImage(const SpecimenEngines& engines, const QString& fontPath, const QString& text,
                           int pixelHeight, bool isColorFont, const QVariantMap& axes, int wrapWidth, int align,
                           const QColor& colour, float lineHeight, int tracking, bool italic, const QColor& background,
                           bool glyphMode);

bool shouldUseFreeTypeFirst(const QString& path, const QVariantMap& axes, const QString& text, int wrapWidth,
                            bool forced);

// The working text: in glyph mode a leading combining mark gets U+25CC in front.
QString specimenWorkingText(const QString& text, bool glyphMode);

// Renders an SVG document at height `height` as the SVG route does.
QImage renderSvgDocument(const QByteArray& svg, int height);

// Turns a font location (a local path or a Google Fonts address) into a local
// file; the default keeps local paths that exist. Set by the program when
// the download service is wired in.
void setSpecimenFontResolver(std::function<QString(const QString&)> resolver);

}  // namespace Kernova
