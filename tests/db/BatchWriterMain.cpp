// A child process for the crash test: writes batches of fonts into the
// database of the folder it is given until it is killed, and reports on
// standard output every batch it starts ("writing N") and commits
// ("committed N").
#include "db/FontDatabase.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    Kernova::FontDatabase db(argv[1]);
    if (!db.initialize())
        return 1;
    const int perBatch = std::stoi(argv[2]);
    for (int batch = 0;; ++batch) {
        std::vector<Kernova::CachedFontEntry> entries(static_cast<std::size_t>(perBatch));
        for (int i = 0; i < perBatch; ++i) {
            auto& e = entries[static_cast<std::size_t>(i)];
            e.info.filePath = "/crash/" + std::to_string(batch) + "/" + std::to_string(i) + ".ttf";
            e.info.familyName = "Family " + std::to_string(i % 500);
            e.info.copyright = std::string(400, 'c');  // larger rows, longer batches
            e.lastWriteTime = batch;
            e.fileSize = i;
        }
        std::printf("writing %d\n", batch);
        std::fflush(stdout);
        if (!db.putBatch(entries))
            return 1;
        std::printf("committed %d\n", batch);
        std::fflush(stdout);
    }
}
