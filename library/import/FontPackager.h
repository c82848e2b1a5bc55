#pragma once

// Unpacks font packages (ZIP or tar archives) into a folder of the library.
// The archive is read in process (ArchiveUnpacker) into a private temporary
// folder that is always removed afterwards; only font files are copied out,
// and a file already in the target folder is never replaced: a clash takes
// the next free name ("Name (2).ttf").

#include "library/import/ArchiveUnpacker.h"

#include <QString>

#include <string>
#include <vector>

class FontPackager {
public:
    explicit FontPackager(Kernova::UnpackLimits limits = {});

    // Extracts the fonts of `packagePath` into `targetFolder` (created with
    // its parents). `wantedNames` limits them to those file names (any
    // folder, ASCII case ignored); empty keeps every font. The destination
    // of every copied font is appended to `extractedFiles`. On failure
    // `errorText` says why, and the target holds nothing new. Any thread.
    bool unpackPackage(const std::string& packagePath, const std::string& targetFolder,
                       const std::vector<std::string>& wantedNames, std::vector<std::string>& extractedFiles,
                       std::string& errorText) const;

    const Kernova::UnpackLimits& limits() const { return m_limits; }

    // The template the temporary folders are made from: the user's
    // temporary folder, "Kernova", then "Pack_<ms since 1970>_<pid>_XXXXXX".
    static QString makeTempPackFolder();

private:
    Kernova::UnpackLimits m_limits;
};

// Copies `source` into `targetDir` as `fileName`, or, when that name is
// taken, as "stem (2).ext", "stem (3).ext" and so on. The destination is
// created exclusively, so an existing file is never replaced, even by a
// concurrent copy. Returns the destination, or empty when the copy failed
// (nothing is left behind then).
QString copyKeepingExisting(const QString& source, const QString& targetDir, const QString& fileName);
