#pragma once

// The updater's command line and the checks made on it before anything is
// written: an absolute, canonical target folder that holds the updater
// itself; a bare relaunch name of a regular executable inside it; a package
// that is a regular file (not a link) in the invoking user's Updates folder,
// owned by that user.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Kernova::Updater {

struct Options {
    long pid = 0;                   // 0: do not wait
    std::string targetDir;          // empty: the updater's own folder
    std::string package;
    std::string relaunch = "kernova";
    std::vector<std::string> relaunchArgs;  // from --args, split like a command line
    bool installOnly = false;       // the elevated run: install, no relaunch
};

// Reads the options; an option that is the last argument is ignored, a
// repeated one takes its last value, anything else is skipped.
Options parseOptions(const std::vector<std::string>& args);

// Reads a pid as the original did: leading blanks and a sign, digits up to
// the first other character; no digits reads as 0.
long parsePid(const std::string& text);

// Splits --args like a command line: blanks separate, double quotes group,
// a backslash escapes the next character. Never passed to a shell.
std::vector<std::string> splitArguments(const std::string& text);

struct Checked {
    std::filesystem::path target;
    std::filesystem::path relaunch;
    std::filesystem::path package;
    std::filesystem::path signature;
};

// The checks; nothing with `error` set when one fails. `self` is the
// updater's own executable, `updatesFolder` the invoking user's folder and
// `uid` that user.
std::optional<Checked> checkOptions(const Options& options, const std::filesystem::path& self,
                                    const std::filesystem::path& updatesFolder, unsigned uid, std::string* error);

// The user's Updates folder ($XDG_DATA_HOME or ~/.local/share, then
// Kernova/Kernova/Updates), from the environment, or from the password
// entry of `uid` when `fromPasswd` (the elevated run has no user environment).
std::filesystem::path updatesFolderOf(unsigned uid, bool fromPasswd);

// The command that installs into a folder this user cannot write
// (`targetWritable` false): pkexec running the updater again with
// --install-only; empty when the folder is writable.
std::vector<std::string> elevationCommand(bool targetWritable, const std::filesystem::path& target,
                                          const std::filesystem::path& self, const Options& options);

}  // namespace Kernova::Updater
