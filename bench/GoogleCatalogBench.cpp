// Loads the built-in Google Fonts catalogue (parse, rows, a cache lookup for
// every family and style) the way the catalogue's load task does, and as the
// anchor parses the same bytes with nlohmann::json alone; prints the median
// of each over the runs and the ratio.
//
//   bench_google_catalog [runs] [--cached N] [--json]
//
// The data folder is pointed at a temporary folder, so the cache lookups
// find nothing (the common first-run case) and no real home is touched.
// --cached N first puts a named copy of the Regular style of N families in
// the cache (a user who has downloaded some), which the load must find.
#include "db/SqliteProcessSettings.h"
#include "google/GoogleCatalog.h"
#include "google/GoogleFontCache.h"
#include "platform/FreedMemory.h"

#include <QCoreApplication>
#include <QFile>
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
    Kernova::stopCountingSqliteMemory();  // the program's own SQLite setting, before any database
    QTemporaryDir home;
    ::setenv("XDG_DATA_HOME", home.path().toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Kernova::Platform::returnLargeBlocksWhenFreed();  // the program's own allocator setting
    QCoreApplication app(argc, argv);
    int runs = 5;
    int cached = 0;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else if (std::strcmp(argv[i], "--cached") == 0 && i + 1 < argc)
            cached = std::max(0, std::atoi(argv[++i]));
        else
            runs = std::max(1, std::atoi(argv[i]));
    }

    QByteArray bytes;
    if (!Kernova::Google::readWholeDocument(QString::fromLatin1(Kernova::Google::kBuiltInCatalog), bytes)) {
        std::fprintf(stderr, "cannot read the built-in catalogue\n");
        return 1;
    }
    if (cached > 0) {
        if (!Kernova::Google::ensureCacheDirectory()) {
            std::fprintf(stderr, "cannot make the cache folder\n");
            return 1;
        }
        const QByteArray copy(int(Kernova::Google::kUsableCopyBytes), 'x');
        const auto first = Kernova::Google::loadGoogleCatalog();
        for (std::size_t i = 0; i < first.rows.size() && i < std::size_t(cached); ++i) {
            QFile file(Kernova::Google::cacheDirectory() + '/'
                       + Kernova::Google::namedFileName(QString::fromStdString(first.rows[i].family), "Regular"));
            if (!file.open(QIODevice::WriteOnly) || file.write(copy) != copy.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
        }
    }
    std::size_t rows = 0, found = 0;
    const double load = medianMs(runs, [&] {
        const auto loaded = Kernova::Google::loadGoogleCatalog();
        rows = loaded.rows.size();
        found = std::size_t(std::count_if(loaded.rows.begin(), loaded.rows.end(),
                                          [](const auto& row) { return row.isDownloaded; }));
    });
    std::size_t families = 0;
    const double parse = medianMs(runs, [&] {
        families = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size()).size();
    });
    double load3[3] = {};
    ::getloadavg(load3, 3);
    if (json)
        std::printf("{\"bench\":\"google_catalog\",\"families\":%zu,\"rows\":%zu,\"cached\":%zu,\"load_ms\":%.2f,"
                    "\"parse_ms\":%.2f,\"ratio\":%.2f,\"load_average\":%.2f}\n",
                    families, rows, found, load, parse, load / parse, load3[0]);
    else
        std::printf("catalogue of %zu families (%lld bytes): load %.1f ms (rows %zu, %zu with a cached copy), "
                    "nlohmann parse alone %.1f ms, ratio %.2f (load average %.2f)\n",
                    families, static_cast<long long>(bytes.size()), load, rows, found, parse, load / parse, load3[0]);
    if (found != std::size_t(std::min<int>(cached, int(rows)))) {
        std::fprintf(stderr, "%zu rows found their copy, %d were cached\n", found, cached);
        return 1;
    }
    return 0;
}
