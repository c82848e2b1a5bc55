#pragma once

#include <string>
#include <string_view>

namespace Kernova {

// The canonical foundry name of a raw manufacturer text ("Monotype Imaging
// Inc." -> "Monotype"), or empty when the text carries no usable name.
std::string normalizeFoundryName(std::string_view raw);

}  // namespace Kernova
