#pragma once

#include <string>

namespace Kernova {

// What names one catalogue file, and nothing else: enough to write a
// reference to it or to find it again by name.
struct FontIdentity {
    std::string filePath;
    std::string familyName;
    // The style text: the document's style name, else the PostScript name.
    std::string styleName;
    // Empty when the file has none.
    std::string postscriptName;
};

}  // namespace Kernova
