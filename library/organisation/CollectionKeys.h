#pragma once
// How the collection store compares names and member paths: ASCII case
// folding, the platform's path folding, and the Google Fonts files whose
// cache folder moved. Internal to the collection store.

#include "platform/PathKey.h"

#include "platform/AsciiText.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace CollectionKeys {

using Kernova::Text::equalsIgnoringAsciiCase;
using Kernova::Text::lowerAscii;

// Single-path member equality: byte-equal, or equal under the platform's case
// folding and separators, without dropping trailing separators.
inline bool looselyEqual(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    if constexpr (!Kernova::Platform::fileSystemFoldsCase())
        return false;
    auto fold = [](std::string s) {
        for (char& c : s)
            if (c == '\\')
                c = '/';
        return lowerAscii(s);
    };
    return fold(a) == fold(b);
}

inline bool namesGoogleFontsFile(const std::string& key)
{
    const std::string s = lowerAscii(key);
    return s.find("googlefontscache") != std::string::npos || s.find("google/fonts") != std::string::npos ||
           s.find("google\\fonts") != std::string::npos || s.find("fonts.gstatic") != std::string::npos;
}

inline std::string fileNameOf(const std::string& key)
{
    const std::size_t slash = key.find_last_of('/');
    return slash == std::string::npos ? key : key.substr(slash + 1);
}

inline bool keysEqual(const std::string& keyA, const std::string& keyB)
{
    if (keyA.empty() || keyB.empty())
        return false;
    if (keyA == keyB)
        return true;
    if (!namesGoogleFontsFile(keyA) || !namesGoogleFontsFile(keyB))
        return false;
    const std::string nameA = fileNameOf(keyA);
    return !nameA.empty() && nameA == fileNameOf(keyB);
}

inline uint64_t tickMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace CollectionKeys
