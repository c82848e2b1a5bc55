// Helper process for the atomic-write test: rewrites one file for ever,
// alternating two large contents, until it is killed.
#include "platform/AtomicFile.h"

#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string a = "[\"" + std::string(400000, 'a') + "\"]";
    const std::string b = "[\"" + std::string(300000, 'b') + "\"]";
    for (unsigned long i = 0;; ++i)
        Kernova::Platform::writeFileAtomically(argv[1], (i % 2) ? b : a);
}
