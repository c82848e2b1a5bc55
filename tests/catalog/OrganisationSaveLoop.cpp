// Child process of the store tests: rewrites config.json in the folder given
// as its argument forever, alternating between two whole versions, and
// prints one line after each write, until it is killed.
#include "library/organisation/CollectionStore.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    CollectionStore store(argv[1]);
    (void)store.load();
    for (unsigned n = 0;; ++n) {
        const char generation = (n % 2) ? 'b' : 'a';
        std::vector<std::string> paths;
        for (int i = 0; i < 2000; ++i)
            paths.push_back(std::string("/") + generation + "/fonts/some-longer-font-file-name-" + std::to_string(i) +
                            ".ttf");
        store.clearFavorites();
        store.setFavorites(paths, true);
        if (store.save()) {
            std::puts("");
            std::fflush(stdout);
        }
    }
}
