#pragma once

class FontActivator;

namespace Kernova {

// The program's activation engine joined to the rest of the program: font
// changes announced through the program's broadcaster, the protected system
// fonts refused, and the catalogue told of the files the engine moves or
// deletes. Call it before anything uses the engine: the broadcaster is made
// here first, so that it is torn down after the engine, whose teardown
// still flushes through it.
FontActivator& linkActivationEngine();

}  // namespace Kernova
