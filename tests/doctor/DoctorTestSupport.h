#pragma once

// The two outside judges of a font file the doctor's tests ask: OpenType
// Sanitizer (ots-sanitize) and fontTools' strict checksum reading.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

namespace Kernova::Test {

// The exit status of a shell command (-1 when it could not run).
inline int commandStatus(const std::string& command)
{
    const int status = std::system(command.c_str());
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool otsAccepts(const std::filesystem::path& file)
{
    return commandStatus("ots-sanitize '" + file.string() + "' /dev/null >/dev/null 2>&1") == 0;
}

// fontTools reads every table with checkChecksums=2, which fails on the
// first table whose directory checksum is wrong.
inline bool fontToolsAcceptsChecksums(const std::filesystem::path& file)
{
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1], fontNumber=0, checkChecksums=2, lazy=True)\n"
        "[f.reader[t] for t in f.reader.keys()]\n";
    return commandStatus("/usr/bin/python3 -c '" + script + "' '" + file.string() + "' >/dev/null 2>&1") == 0;
}

inline bool oraclesAccept(const std::filesystem::path& file)
{
    return otsAccepts(file) && fontToolsAcceptsChecksums(file);
}

}  // namespace Kernova::Test
