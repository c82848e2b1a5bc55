#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Kernova::Platform {

// The font folders the operating system manages: fontconfig's configured
// font directories, without those inside the user's home or data folder.
// Read once per process.
const std::vector<std::string>& systemFontDirectories();

// True when `path` lies inside one of systemFontDirectories(). Such fonts
// belong to the system and are neither activated nor deactivated by us.
bool isOsManagedFontPath(std::string_view path);

}  // namespace Kernova::Platform
