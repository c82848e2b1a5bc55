#pragma once
// The one scratch file a fuzzing process writes each input to, on a
// memory-backed folder when there is one, named after the process. It is
// removed when the process ends normally (the end of a replay or of a timed
// run), so runs of the suite leave nothing behind; a crash leaves it with the
// input that caused it.

#include <string>
#include <unistd.h>

namespace Kernova::Fuzz {

// "<folder>/kernova-<name>-<pid><extension>", the same path on every call.
inline const std::string& scratchFilePath(const char* name, const char* extension)
{
    struct ScratchFile {
        std::string path;
        ~ScratchFile() { ::unlink(path.c_str()); }
    };
    static const ScratchFile file{[&] {
        const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(folder) + "/kernova-" + name + "-" + std::to_string(::getpid()) + extension;
    }()};
    return file.path;
}

}  // namespace Kernova::Fuzz
