#pragma once

#include <filesystem>
#include <string>

namespace Kernova::Test {

// The private folder that stands in for the user's home during a test run.
// HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR all
// point inside it, so no test ever touches the real home folder.
const std::filesystem::path& testRoot();

// A fresh, empty folder below testRoot() for one test.
std::filesystem::path makeTempDir(const std::string& prefix = "t");

// Path of a committed fixture below tests/fixtures.
std::filesystem::path fixturePath(const std::string& relative);

// Points HOME and the XDG folders below `root` (created when missing).
// Called once by the test main; tests may call it again with their own root.
void redirectHome(const std::filesystem::path& root);

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string readTextFile(const std::filesystem::path& path);

// Writes `text` to `path` (replacing it), creating missing parent folders.
void writeTextFile(const std::filesystem::path& path, const std::string& text);

// Standard output of a shell command run as a new process (it inherits the
// test's HOME and XDG folders); empty when it cannot be started.
std::string runCommand(const std::string& command);

// The "file: family" lines of fc-list, run as a new process with the test's
// XDG folders, for the fonts whose path contains `pathPart`.
std::string fontsListedByFontconfig(const std::string& pathPart);

}  // namespace Kernova::Test
