/*
 * Raises Qt's glyph cache limit through the process environment, unless the variable already holds
 * a value.
 */
#include "print/LargeGlyphCache.h"

#include <QByteArray>
#include <QtGlobal>

namespace Kernova {

void allowLargeCachedGlyphs()
{
    if (qEnvironmentVariableIsEmpty("QT_MAX_CACHED_GLYPH_SIZE"))
        qputenv("QT_MAX_CACHED_GLYPH_SIZE", QByteArray::number(kLargeCachedGlyphPixels));
}

}  // namespace Kernova
