#pragma once

#include "fontfile/FontInfo.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace Kernova {

// JSON form of a font record: one key per field, named as the field.
// isActive and isProtected are session state and are not written.
// from_json leaves a field at its current value when its key is missing or
// holds a value of another type.
void to_json(nlohmann::json& j, const FontInfo& info);
void from_json(const nlohmann::json& j, FontInfo& info);

}  // namespace Kernova
