#pragma once

// Puts a verified package in place. A ZIP package (known by its content) is
// unpacked in process under the import rules into a private staging folder
// inside the target (same file system); any other package becomes the new
// relaunch file. Installing renames each old file into a rollback folder and
// the new one in; a failure at any step moves everything back, so the
// install tree is either the old one or the new one.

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

// Renames the staged files over the target. `beforeStep` (tests) is called
// before each file with its index and may return false to fail that step.
bool installStaged(const std::filesystem::path& staging, const std::vector<StagedFile>& files,
                   const std::filesystem::path& target, std::string* error,
                   const std::function<bool(std::size_t)>& beforeStep = {});

// The whole install: stage (archive or single file) inside `target`, then
// installStaged; the staging and rollback folders are removed either way.
bool installPackage(std::string_view bytes, const std::filesystem::path& target, const std::string& relaunchName,
                    const UnpackLimits& limits, std::string* error,
                    const std::function<bool(std::size_t)>& beforeStep = {});

}  // namespace Kernova::Updater
