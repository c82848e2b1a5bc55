// Helper process for the repair tests: repairs each file named on the command
// line in turn and prints one line per file, "<status>\t<first message>".
// Run as another user (a folder it may not write) or killed half-way.
//
//   kernova_doctor_repair_child [--no-backup] file ...
#include "doctor/FontDoctorEngine.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    bool backup = true;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--no-backup") == 0) {
        backup = false;
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        const Kernova::RepairReport report = Kernova::FontDoctorEngine::repairFont(argv[i], backup);
        std::printf("%s\t%s\n", report.status.c_str(), report.messages.empty() ? "" : report.messages.front().c_str());
        std::fflush(stdout);
    }
    return 0;
}
