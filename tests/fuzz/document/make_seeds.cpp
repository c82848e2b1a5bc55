// Writes the stored document of each font file named on the command line into
// the folder given first, as the catalogue would store it: one seed per font
// for the document fuzz target. Built and run by build.sh.

#include "db/FontDocument.h"
#include "fontfile/FontFileParser.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <out-folder> <font>...\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    int written = 0;
    for (int i = 2; i < argc; ++i) {
        Kernova::CachedFontEntry entry;
        if (!Kernova::parseFontFile(argv[i], entry.info))
            continue;
        entry.fileSize = entry.info.fileSize;
        entry.lastWriteTime = 1700000000 + i;
        std::ofstream file(out / (std::filesystem::path(argv[i]).filename().string() + ".json"), std::ios::binary);
        file << Kernova::serializeFontDocument(entry);
        ++written;
    }
    std::printf("wrote %d seed documents to %s\n", written, out.c_str());
    return written > 0 ? 0 : 1;
}
