#pragma once

// Puts a verified package in place, so that the install tree is always
// wholly old or wholly new, even when the updater is killed or the disk
// fills. Everything the install keeps lives under one reserved folder of the
// tree (kWorkFolder, same file system): the staged new files, the old files
// set aside, and a journal written once the staging is complete and synced.
// Only then are old files renamed aside and new ones in. Once every file is
// in place a commit mark is written and the folder removed. Whatever finds
// the folder later (the next updater run, or the program at its start)
// finishes the work: with the mark it removes the folder, with a journal it
// puts every old file back and removes what the install added, without one
// it removes the staging. A ZIP package (known by its content) is unpacked in
// process under the import rules; any other package becomes the new
// relaunch file.

#include "library/import/ArchiveUnpacker.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Kernova::Updater {

bool looksLikeZip(std::string_view bytes);

struct StagedFile {
    std::string relative;  // checked entry name, "/"-separated
    bool executable = false;
};

// Unpacks `bytes` (a ZIP) into `staging`. Refuses the whole archive on an
// unsafe name, a link, a device or any other non-regular entry, or a crossed
// limit.
bool unpackPackage(std::string_view bytes, const std::filesystem::path& staging, const UnpackLimits& limits,
                   std::vector<StagedFile>* files, std::string* error);

// The folder of the tree that holds an install's work; refused as an entry
// name, as is every name beginning with ".kernova-update".
inline constexpr const char* kWorkFolder = ".kernova-update";

// True when a ZIP's central directory or a local header it points at names
// an entry with a NUL byte: libarchive ends the name there, so
// "evil.ttf\0.txt" would install as "evil.ttf".
bool zipHasNulInNames(std::string_view bytes);

enum class Recovery { Nothing, Finished, RolledBack, Cleared, Busy, Failed };

// Completes or rolls back an install left in `target` (see above) and removes
// its work folder and those of older updaters. Busy while an updater holds
// the folder. `message` says what was done.
Recovery recoverInterruptedInstall(const std::filesystem::path& target, std::string* message = nullptr);

// The whole install: recovers what an earlier run left, stages the package
// (archive or single file), then moves the files in as described above; on a
// failure the old tree is put back. `beforeStep` (tests) is called before
// each file's move with its index and may return false to fail that step.
bool installPackage(std::string_view bytes, const std::filesystem::path& target, const std::string& relaunchName,
                    const UnpackLimits& limits, std::string* error,
                    const std::function<bool(std::size_t)>& beforeStep = {});

}  // namespace Kernova::Updater
