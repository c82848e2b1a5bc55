/*
 * Packs the long argument list of renderSpecimenImage into one value and offers the call as a
 * function object bound to a set of engines.
 */
#include "render/SpecimenRenderCall.h"

#include "render/SpecimenEngines.h"
#include "render/SpecimenRenderer.h"
#include "render/TextShaping.h"

namespace Kernova {

QImage renderSpecimen(const SpecimenEngines& engines, const SpecimenRenderArgs& a)
{
    // A named local, so the features stay in force until the render below has returned.
    const ScopedShapingFeatures features(a.features);
    return renderSpecimenImage(engines, a.fontPath, a.text, a.height, a.isColor, a.axes, a.wrapWidth, a.align, a.colour,
                               a.lineHeight, a.tracking, a.italic, a.background, a.glyphMode);
}

SpecimenRenderFunction specimenRenderer(const SpecimenEngines& engines)
{
    return [engines](const SpecimenRenderArgs& args) { return renderSpecimen(engines, args); };
}

}  // namespace Kernova
