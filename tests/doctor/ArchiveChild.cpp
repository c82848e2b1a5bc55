// Helper process for the archive tests: archives the files named after the
// duplicates folder and prints the number archived. Run as another user, so
// that a folder it may not write keeps the source in place.
//
//   kernova_doctor_archive_child duplicates-folder file ...
#include "doctor/DuplicateArchive.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    Kernova::DuplicateArchiveServices services;
    services.duplicatesFolder = argv[1];
    std::vector<Kernova::DuplicateArchiveItem> items;
    for (int i = 2; i < argc; ++i)
        items.push_back({argv[i], ""});
    std::vector<std::string> archived;
    const uint64_t count = Kernova::FontDoctorEngine::archiveDuplicates(items, nullptr, {}, archived, services);
    std::printf("archived %llu\n", static_cast<unsigned long long>(count));
    return 0;
}
