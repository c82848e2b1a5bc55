#pragma once

#include <string>

// A font file placed in the Adobe font folder for one session: a copy the
// program made, or a file moved back from the disabled folder.
struct TemporaryFontRecord {
    std::string activePath;    // the file that is loaded
    std::string originalPath;  // the font the user activated
    std::u16string regName;    // the registry value name that belongs to activePath
    bool wasCopied = false;
    bool wasFromDisabled = false;
};
