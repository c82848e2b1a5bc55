#include "render/SpecimenRenderCall.h"

#include "render/SpecimenRenderer.h"
#include "render/TextShaping.h"

namespace Kernova {

QImage renderSpecimen(const SpecimenRenderArgs& a)
{
    const ScopedShapingFeatures features(a.features);
    return renderSpecimenImage(a.fontPath, a.text, a.height, a.isColor, a.axes, a.wrapWidth, a.align, a.colour,
                               a.lineHeight, a.tracking, a.italic, a.background, a.glyphMode);
}

}  // namespace Kernova
