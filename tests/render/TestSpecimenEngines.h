#pragma once

// The specimen renderers of a test process: one layout rasteriser and one
// colour library handle, as the program has, made at the first use.

#include "render/LayoutRasterizer.h"
#include "render/SkiaEngine.h"
#include "render/SpecimenEngines.h"

namespace Kernova::Test {

inline SpecimenEngines& testSpecimenEngines()
{
    static LayoutRasterizer layout;
    static SkiaEngine skia;
    static SpecimenEngines engines{layout, skia};
    return engines;
}

}  // namespace Kernova::Test
