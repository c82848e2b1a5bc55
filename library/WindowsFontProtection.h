#pragma once

#include <string>

// Which fonts belong to the operating system and must not be touched. For
// now a file is protected when it lies in one of the system's font folders
// (Kernova::Platform::isOsManagedFontPath).
class WindowsFontProtection {
public:
    static WindowsFontProtection& instance();

    // False for an empty path.
    bool isProtectedFile(const std::string& path) const;

    // The family is not consulted yet; a non-empty path is tested as a file.
    bool isProtected(const std::string& familyName, const std::string& path) const;
};
