/*
 * Compares paths in two ways: pathKey and isSameOrInside work on the text alone, while
 * fileIdentity and isRegularFile ask the file system. Text keys therefore do not see through links
 * or "..".
 */
#include "platform/PathKey.h"

#include "platform/AsciiText.h"

#include <filesystem>

#include <sys/stat.h>

namespace Kernova::Platform {

std::string pathKey(std::string_view path)
{
    std::string key(path);
    for (char& c : key) {
        if constexpr (fileSystemFoldsCase()) {
            c = Text::lowerAscii(c);
            if (c == '\\')
                c = '/';
        }
    }
    // Drop trailing slashes, but keep the one of a root ("/", "c:/").
    const std::size_t rootLength = (key.size() >= 3 && key[1] == ':') ? 3 : 1;
    while (key.size() > rootLength && key.back() == '/')
        key.pop_back();
    return key;
}

bool isSameOrInside(std::string_view path, std::string_view folder)
{
    const std::string p = pathKey(path);
    const std::string f = pathKey(folder);
    // An empty folder contains nothing, although an empty prefix would match every path.
    if (f.empty() || p.size() < f.size() || p.compare(0, f.size(), f) != 0)
        return false;
    // After a matching prefix the next character decides: "/fonts2" has '2' at index 6, so it is
    // outside "/fonts". A root folder already ends in its slash, so "/usr" is inside "/".
    return p.size() == f.size() || f.back() == '/' || p[f.size()] == '/';
}

std::string fileIdentity(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path canonical = fs::canonical(path, ec);
    if (!ec)
        return canonical.string();
    const fs::path absolute = fs::absolute(path, ec);
    return pathKey(ec ? path : absolute.lexically_normal().string());
}

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace Kernova::Platform
