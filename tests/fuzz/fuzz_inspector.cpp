// libFuzzer target for the inspection readers: collection faces and registry
// names, the OpenType feature catalogue, the variation data and the technical
// inspector report. The readers take a path, so every input is written to an
// in-memory file and read back through /proc/self/fd.
//
// Built by tests/fuzz/fuzz.cmake (fuzz_inspector with KERNOVA_FUZZ,
// replay_inspector always); run by tests/fuzz/run.sh.

#include "fontfile/FontFaces.h"
#include "fontfile/FontInspectorReport.h"
#include "fontfile/OpenTypeCatalog.h"
#include "fontfile/VariableFontData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct MemoryFile {
    int fd = -1;
    std::string path;

    MemoryFile()
    {
        fd = ::memfd_create("fuzz-font", 0);
        if (fd < 0)
            std::abort();
        path = "/proc/self/fd/" + std::to_string(fd);
    }

    void write(const uint8_t* data, std::size_t size)
    {
        if (::ftruncate(fd, 0) != 0)
            std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd, data + done, size - done, off_t(done));
            if (n <= 0)
                std::abort();
            done += std::size_t(n);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static MemoryFile file;
    file.write(data, size);
    const std::string& path = file.path;

    using namespace Kernova;
    (void)detectSfntFlavor(path);
    const TtcHeader header = readTtcFaceOffsets(path);
    for (uint32_t offset : header.offsets)
        (void)makeRegistryFontName(readFaceNames(path, offset));
    (void)makeRegistryFontName(readFaceNames(path, 0));

    OpenTypeCatalog catalog;
    (void)extractOpenTypeCatalog(path, catalog);
    VariableFontData variation;
    (void)extractVariableFontData(path, variation);
    FontInspectorReport report;
    (void)extractFontInspectorReport(path, report);
    return 0;
}
