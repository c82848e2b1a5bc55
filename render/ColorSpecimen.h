#pragma once

// Colour-font specimens: drawn by the optional in-process library, else by a
// child copy of the program in its --render-colr mode, and kept as PNG files
// under "Specimens/color" in the data folder.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace Kernova {

class SkiaEngine;

// The colour library `skia` first (when installed), then the renderer program.
QImage renderColorSpecimen(SkiaEngine& skia, const QString& path, const QString& text, int pixelHeight,
                           const QVariantMap& axes, int wrapWidth, int align, const QColor& colour);

// The cache file of a specimen in `cacheFolder`.
QString colorSpecimenCacheFile(const QString& cacheFolder, const QString& fontPath, const QString& sample, int height,
                               int wrapWidth, const QVariantMap& axes);

// The arguments the child gets (after the program path).
QStringList renderColrArguments(const QString& fontPath, const QString& pngPath, const QString& sample, int height,
                                const QVariantMap& axes);

// The program started in --render-colr mode; by default the running
// executable. Tests point it at the built program.
void setColorRendererProgram(const QString& program);

// Whether an image shows colour on the sampled grid (not only greys).
bool showsColour(const QImage& image);

}  // namespace Kernova
