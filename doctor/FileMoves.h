#pragma once

// Moving a user's file without ever losing it: a rename that never replaces
// what is at the target, and across file systems a copy that is synced and
// compared byte for byte before the source is removed.

#include <string>

namespace Kernova {

enum class MoveResult {
    Moved,          // the file is at the target and gone from the source
    TargetExists,   // nothing changed: something is already at the target
    Failed,         // nothing changed (the source stays; no copy is left)
    SourceKept,     // a verified copy is at the target, but the source could not be removed
};

// Moves the regular file `from` to `to`, which must not exist. On another
// file system the copy is written to a temporary name beside the target,
// synced, compared with the source and only then given the target's name
// (never replacing a file that appeared there meanwhile); the source is then
// unlinked, with `unlinkAttempts` tries 25 ms apart. `error` says why when the
// result is not Moved.
MoveResult moveFileNoReplace(const std::string& from, const std::string& to, std::string& error,
                             int unlinkAttempts = 1);

// The file names `name` may take in `folder`: "a.ttf", then "a<marker>1.ttf",
// "a<marker>2.ttf", ...; the first one that does not exist.
std::string freeTargetPath(const std::string& folder, const std::string& name, const std::string& marker);

}  // namespace Kernova
