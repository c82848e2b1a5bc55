#pragma once

// The renderers a specimen is drawn with: the layout rasteriser (with the
// cache of what font files declare) and the optional colour library. The
// program builds one of each; both outlive everything they are handed to.

namespace Kernova {

class LayoutRasterizer;
class SkiaEngine;

struct SpecimenEngines {
    LayoutRasterizer& layout;
    SkiaEngine& skia;
};

}  // namespace Kernova
