// Loads the built-in Google Fonts catalogue (parse, rows, a cache lookup for
// every family and style) the way the catalogue's load task does, and as the
// anchor parses the same bytes with nlohmann::json alone; prints the median
// of each over the runs and the ratio.
//
//   bench_google_catalog [runs] [--json]
//
// The data folder is pointed at a temporary folder, so the cache lookups
// find nothing (the common first-run case) and no real home is touched.
#include "google/GoogleCatalog.h"
#include "platform/FreedMemory.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

template <typename Work>
double medianMs(int runs, const Work& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    ::setenv("XDG_DATA_HOME", home.path().toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Kernova::Platform::returnLargeBlocksWhenFreed();  // the program's own allocator setting
    QCoreApplication app(argc, argv);
    int runs = 5;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else
            runs = std::max(1, std::atoi(argv[i]));
    }

    QByteArray bytes;
    if (!Kernova::Google::readWholeDocument(QString::fromLatin1(Kernova::Google::kBuiltInCatalog), bytes)) {
        std::fprintf(stderr, "cannot read the built-in catalogue\n");
        return 1;
    }
    std::size_t rows = 0;
    const double load = medianMs(runs, [&] { rows = Kernova::Google::loadGoogleCatalog().rows.size(); });
    std::size_t families = 0;
    const double parse = medianMs(runs, [&] {
        families = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size()).size();
    });
    double load3[3] = {};
    ::getloadavg(load3, 3);
    if (json)
        std::printf("{\"bench\":\"google_catalog\",\"families\":%zu,\"rows\":%zu,\"load_ms\":%.2f,\"parse_ms\":%.2f,"
                    "\"ratio\":%.2f}\n",
                    families, rows, load, parse, load / parse);
    else
        std::printf("catalogue of %zu families (%lld bytes): load %.1f ms (rows %zu), nlohmann parse alone %.1f ms, "
                    "ratio %.2f (load average %.2f)\n",
                    families, static_cast<long long>(bytes.size()), load, rows, parse, load / parse, load3[0]);
    return 0;
}
