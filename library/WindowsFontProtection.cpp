#include "library/WindowsFontProtection.h"

#include "platform/SystemFontDirectories.h"

WindowsFontProtection& WindowsFontProtection::instance()
{
    static WindowsFontProtection protection;
    return protection;
}

bool WindowsFontProtection::isProtectedFile(const std::string& path) const
{
    return !path.empty() && Kernova::Platform::isOsManagedFontPath(path);
}

bool WindowsFontProtection::isProtected(const std::string& familyName, const std::string& path) const
{
    return !path.empty() && isProtectedFile(path);
}
