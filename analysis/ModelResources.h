#pragma once

namespace Kernova {

// Registers the classifier network carried in the program (":/Models/...").
// The resources live in a static library, so they are registered by hand
// before the first read; calling it again does nothing.
void initModelResources();

}  // namespace Kernova
