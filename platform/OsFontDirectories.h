#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Kernova::Platform {

// The font folders the operating system manages: fontconfig's configured
// font directories, leaving out those inside the user's home and data
// folders (the user's own fonts are not system fonts). Read once, on first
// use.
const std::vector<std::string>& osManagedFontDirectories();

// True when `path` is one of those folders or lies below one of them
// (whole path components compared).
bool isOsManagedFontPath(std::string_view path);

}  // namespace Kernova::Platform
