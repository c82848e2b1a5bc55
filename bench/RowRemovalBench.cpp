// How long the GUI thread works when many catalogued files go at once (a
// watched folder renamed or removed): the catalogue model holds N family
// rows, hydrated, one to three styles each, and every fifth family's files
// are reported removed in one batch. Timed: the model's handling of the
// batch on the calling thread (the database's part runs on a worker). The
// anchor is the least that work needs, in the same run: a bare loop that
// looks every style's path up in the same set of removed keys and copies the
// rows left into a new list, once for each list the model holds (the held
// rows, and the shown ones when they are a list of their own). Each case is
// the median of 5 rounds, model and anchor alternating.
//   bench_row_removal [--count N]   (default 100,000)
#include "activation/FontActivator.h"
#include "bench/PrivateHome.h"
#include "bench/ProgramRun.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/model/CatalogRowStore.h"
#include "catalog/model/CatalogServices.h"
#include "db/FontDatabase.h"
#include "db/SqliteProcessSettings.h"
#include "library/WindowsFontProtection.h"
#include "library/organisation/CollectionStore.h"
#include "platform/FreedMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Sets the model's rows as a load would leave them.
class FontCatalogModelTestAccess {
public:
    static void setRows(FontCatalogModel& m, const QList<FontItem>& held, const QList<FontItem>& shown)
    {
        m.beginResetModel();
        m.rowStore.replaceAll(held, shown);
        m.endResetModel();
    }
};

namespace {

QList<FontItem> familyRows(int count)
{
    QList<FontItem> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        FontItem row;
        row.familyId = i + 1;
        row.family = QStringLiteral("Family %1").arg(i, 6, 10, QLatin1Char('0'));
        row.hydrated = true;
        for (int s = 0; s <= i % 3; ++s) {
            FontStyleItem style;
            style.filePath = QStringLiteral("/fonts/family-%1/style-%2.otf").arg(i, 6, 10, QLatin1Char('0')).arg(s);
            style.styleName = QStringLiteral("Style %1").arg(s);
            row.styles << style;
        }
        row.styleCount = static_cast<int32_t>(row.styles.size());
        row.filePath = row.styles.first().filePath;
        row.subfamily = row.styles.first().styleName;
        rows << row;
    }
    return rows;
}

// The rows left once the files in `keys` went, by the plainest means.
QList<FontItem> bareRowsLeft(const QList<FontItem>& rows, const QSet<QString>& keys)
{
    QList<FontItem> left;
    for (const FontItem& row : rows) {
        bool goes = false;
        for (const FontStyleItem& s : row.styles)
            goes = keys.contains(FontCatalogModel::normalizePathKey(s.filePath)) || goes;
        if (!goes)
            left.append(row);
    }
    return left;
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    Kernova::stopCountingSqliteMemory();  // the program's own SQLite setting, before any database
    const std::string home = usePrivateHome();
    if (home.empty()) {
        std::fprintf(stderr, "no private home folder could be made\n");
        return 1;
    }
    int count = 100000;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--count" && i + 1 < argc)
            count = std::max(100, std::atoi(argv[++i]));
    }
    // The program's own allocator setting; each line written at once.
    Kernova::Platform::returnLargeBlocksWhenFreed();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    std::printf("load average %s\n", KernovaBench::loadAverage().c_str());

    Kernova::FontDatabase db(home + "/catalogue");
    if (!db.initialize()) {
        std::fprintf(stderr, "the catalogue could not be opened\n");
        return 1;
    }
    FontCatalogModel model(catalogServicesFor(&db, FontActivator::getInstance(), CollectionStore::instance(),
                                              WindowsFontProtection::instance()));

    const QList<FontItem> rows = familyRows(count);
    QStringList removed;
    for (int i = 0; i < count; i += 5) {
        for (const FontStyleItem& s : rows.at(i).styles)
            removed << s.filePath;
    }
    QSet<QString> keys;
    for (const QString& path : removed)
        keys.insert(FontCatalogModel::normalizePathKey(path));
    QList<FontItem> everyOther;
    for (int i = 0; i < count; i += 2)
        everyOther << rows.at(i);
    std::printf("%d families, %lld files removed from every fifth\n", count, static_cast<long long>(removed.size()));

    struct Case {
        const char* name;
        bool shownAreHeld;
    };
    for (const Case& c : {Case{"shown rows the held list", true}, Case{"every other row shown", false}}) {
        std::vector<double> modelTimes;
        std::vector<double> anchorTimes;
        for (int round = 0; round < 5; ++round) {
            FontCatalogModelTestAccess::setRows(model, rows, c.shownAreHeld ? rows : everyOther);
            QElapsedTimer t;
            t.start();
            model.handleIncrementalChanges({}, removed, false);
            modelTimes.push_back(t.nsecsElapsed() / 1e6);
            QThreadPool::globalInstance()->waitForDone();

            t.restart();
            const QList<FontItem> held = bareRowsLeft(rows, keys);
            const QList<FontItem> shown = c.shownAreHeld ? held : bareRowsLeft(everyOther, keys);
            anchorTimes.push_back(t.nsecsElapsed() / 1e6);
            // Both leave the same rows shown.
            if (model.rowCount() != shown.size()) {
                std::fprintf(stderr, "%s: %d rows left, %lld expected\n", c.name, model.rowCount(),
                             static_cast<long long>(shown.size()));
                return 1;
            }
        }
        const double m = medianOf(modelTimes);
        const double a = medianOf(anchorTimes);
        std::printf("  %-44s %9.2f ms  (bare loop %.2f ms, ratio %.2f)\n", c.name, m, a, a > 0 ? m / a : 0.0);
    }
    std::printf("load average at the end %s\n", KernovaBench::loadAverage().c_str());
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
