// The catalogue's in-memory filter over N generated family rows (1 to 4
// styles each): a search typed one keystroke at a time, a facet switched on,
// and each sort order, each timed as the model runs it (filter, sort and the
// model reset). The anchor is a bare loop over the same family names: a
// case-insensitive substring test per row for the filters, and a plain
// std::sort of the names by a case-insensitive compare for the sorts. The
// shown rows are places in the held list, so a new order copies no row.
// Runs with the program's allocator setting; each line is written at once,
// with the load average at the start and the end.
// Usage: bench_filter [--json] [--count N]   (default: 10000, 100000)
#include "activation/FontActivator.h"
#include "bench/PrivateHome.h"
#include "bench/ProgramRun.h"
#include "catalog/FontCatalogModel.h"
#include "db/SqliteProcessSettings.h"
#include "library/WindowsFontProtection.h"
#include "library/organisation/CollectionStore.h"
#include "db/FontDatabase.h"
#include "platform/FreedMemory.h"

#include <stdexcept>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

class FontCatalogModelTestAccess {
public:
    static void hold(FontCatalogModel& m, const QList<FontItem>& rows)
    {
        m.rowStore.replaceAll(rows, rows);
    }
    static void setSort(FontCatalogModel& m, int mode) { m.viewState.setSortMode(mode); }
    static void setSearch(FontCatalogModel& m, const QString& text) { m.viewState.setSearchQuery(text); }
    static void setFacetVariable(FontCatalogModel& m, bool on) { m.viewState.setFacetVariable(on); }
    // What a filter change does in a view filtered in memory.
    static void refilter(FontCatalogModel& m)
    {
        m.beginResetModel();
        m.applyFilter();
        m.endResetModel();
    }
};

namespace {

bool g_json = false;

void report(int n, const char* name, double value, double anchor)
{
    if (g_json) {
        std::printf("{\"bench\":\"filter\",\"rows\":%d,\"name\":\"%s\",\"value\":%.3f,\"unit\":\"ms\","
                    "\"anchor\":%.3f,\"ratio\":%.2f}\n",
                    n, name, value, anchor, anchor > 0 ? value / anchor : 0.0);
        return;
    }
    std::printf("  %-34s %9.2f ms  (bare loop %.2f ms, ratio %.2f)\n", name, value, anchor,
                anchor > 0 ? value / anchor : 0.0);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QList<FontItem> generateRows(int n)
{
    static const char* const syllables[] = {"ro", "bo", "ta", "mi", "ne", "sa", "ka", "lu", "ver", "don",
                                            "gra", "fel", "pi", "xo", "qua", "zen", "mar", "tel", "vi", "no"};
    static const char* const categories[] = {"Serif", "Sans-Serif", "Slab Serif", "Script", "Monospace",
                                             "Handwritten", "Decorative"};
    static const char* const styles[] = {"Regular", "Bold", "Italic", "Bold Italic"};
    std::mt19937 rng(7);
    QList<FontItem> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        FontItem row;
        row.familyId = i + 1;
        QString name;
        const int parts = 2 + static_cast<int>(rng() % 3);
        for (int p = 0; p < parts; ++p)
            name += QString::fromLatin1(syllables[rng() % 20]);
        name[0] = name[0].toUpper();
        row.family = name + QStringLiteral(" %1").arg(i);
        row.category = QString::fromLatin1(categories[rng() % 7]);
        row.classification = static_cast<uint8_t>(rng() % 9);
        row.isVariable = rng() % 10 == 0;
        row.isColor = rng() % 50 == 0;
        row.lastWriteTime = static_cast<int64_t>(rng() % 1000000);
        const int count = 1 + static_cast<int>(rng() % 4);
        row.styleCount = count;
        for (int s = 0; s < count; ++s) {
            FontStyleItem st;
            st.styleName = QString::fromLatin1(styles[s]);
            st.filePath = QStringLiteral("/home/user/fonts/%1/%2-%3.ttf").arg(i).arg(name, st.styleName);
            st.format = QStringLiteral("TTF");
            st.glyphCount = 300;
            st.fileSize = 20000 + static_cast<int64_t>(rng() % 100000);
            st.isVariable = row.isVariable;
            row.fileSize += st.fileSize;
            row.styles.append(st);
        }
        // As the row builder makes a family row: its fields are those of its
        // first style.
        row.subfamily = row.styles.first().styleName;
        row.filePath = row.styles.first().filePath;
        row.format = row.styles.first().format;
        row.glyphCount = row.styles.first().glyphCount;
        rows.append(row);
    }
    // The catalogue holds the library in name order, as its load reads it.
    std::sort(rows.begin(), rows.end(), [](const FontItem& a, const FontItem& b) {
        return a.family.compare(b.family, Qt::CaseInsensitive) < 0;
    });
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].familyId = static_cast<int32_t>(i + 1);
    return rows;
}

double bareSearch(const QList<FontItem>& rows, const QString& q)
{
    QElapsedTimer t;
    t.start();
    int kept = 0;
    for (const FontItem& r : rows)
        kept += r.family.contains(q, Qt::CaseInsensitive) ? 1 : 0;
    const double ms = t.nsecsElapsed() / 1e6;
    if (kept < 0)
        std::printf("unreachable\n");
    return ms;
}

double bareSort(const QList<FontItem>& rows)
{
    std::vector<QString> names;
    names.reserve(rows.size());
    for (const FontItem& r : rows)
        names.push_back(r.family);
    std::shuffle(names.begin(), names.end(), std::mt19937(3));
    QElapsedTimer t;
    t.start();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return t.nsecsElapsed() / 1e6;
}

double timed(FontCatalogModel& model)
{
    QElapsedTimer t;
    t.start();
    FontCatalogModelTestAccess::refilter(model);
    return t.nsecsElapsed() / 1e6;
}

void run(int n, const std::filesystem::path& dir)
{
    if (!g_json)
        std::printf("%d rows\n", n);
    Kernova::FontDatabase db(dir / ("db" + std::to_string(n)));
    if (!(db.initialize()))
        throw std::runtime_error("benchmark set-up failed: initialize");
    CatalogServices services;
    services.database = &db;
    services.activeFontPaths = [] { return std::vector<std::string>(); };
    services.favoritePaths = [] { return std::vector<std::string>(); };
    services.collections = &CollectionStore::instance();
    services.engine = &FontActivator::getInstance();
    services.protection = &WindowsFontProtection::instance();
    // Work the model hands to the pool (such as freeing a list no longer
    // shown) runs on a pool, as in the program.
    services.runTask = [](std::function<void()> task) { QThreadPool::globalInstance()->start(std::move(task)); };
    CollectionStore store(dir / ("store" + std::to_string(n)));
    (void)store.load();
    FontCatalogModel model(services);
    model.setCollectionStore(&store);
    const QList<FontItem> rows = generateRows(n);
    FontCatalogModelTestAccess::hold(model, rows);

    // Typing "robota" one keystroke at a time, then deleting it again.
    std::vector<double> keys;
    std::vector<double> anchors;
    const QString word = QStringLiteral("robota");
    for (int round = 0; round < 3; ++round) {
        for (int len = 1; len <= word.size(); ++len) {
            FontCatalogModelTestAccess::setSearch(model, word.left(len));
            keys.push_back(timed(model));
            anchors.push_back(bareSearch(rows, word.left(len)));
        }
        for (int len = word.size() - 1; len >= 1; --len) {
            FontCatalogModelTestAccess::setSearch(model, word.left(len));
            keys.push_back(timed(model));
            anchors.push_back(bareSearch(rows, word.left(len)));
        }
    }
    report(n, "keystroke refilter (median)", median(keys), median(anchors));
    FontCatalogModelTestAccess::setSearch(model, QString());

    std::vector<double> facet;
    for (int round = 0; round < 5; ++round) {
        FontCatalogModelTestAccess::setFacetVariable(model, true);
        facet.push_back(timed(model));
        FontCatalogModelTestAccess::setFacetVariable(model, false);
        timed(model);
    }
    report(n, "facet change (median)", median(facet), bareSearch(rows, QStringLiteral("x")));
    const auto [fewest, most] = std::minmax_element(facet.begin(), facet.end());
    if (!g_json)
        std::printf("  %-34s %9.2f ms  (slowest %.2f ms, %zu rounds)\n", "facet change (fastest)", *fewest, *most,
                    facet.size());

    static const char* const sortNames[] = {"sort name A-Z",  "sort name Z-A",    "sort date added",
                                            "sort file size", "sort most styles", "sort recently used",
                                            "sort shuffle"};
    const double anchor = bareSort(rows);
    for (int mode = 0; mode <= 6; ++mode) {
        std::vector<double> times;
        for (int round = 0; round < 3; ++round) {
            // From another order, so every sort has work to do; the list
            // that order replaced is freed on the pool before the timed sort
            // starts, as it is long before a user's next click.
            FontCatalogModelTestAccess::setSort(model, 6);
            timed(model);
            QThreadPool::globalInstance()->waitForDone();
            FontCatalogModelTestAccess::setSort(model, mode);
            times.push_back(timed(model));
        }
        report(n, sortNames[mode], median(times), anchor);
    }
    FontCatalogModelTestAccess::setSort(model, 0);
    FontCatalogModelTestAccess::setSearch(model, QStringLiteral("robota"));
    std::vector<double> ranked;
    for (int round = 0; round < 3; ++round)
        ranked.push_back(timed(model));
    report(n, "search ranked sort (robota)", median(ranked), anchor);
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
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Kernova::Platform::returnLargeBlocksWhenFreed();  // the program's own allocator setting
    QCoreApplication app(argc, argv);
    std::vector<int> counts = {10000, 100000};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json")
            g_json = true;
        else if (a == "--count" && i + 1 < argc)
            counts = {std::atoi(argv[++i])};
    }
    std::printf("load average %s\n", KernovaBench::loadAverage().c_str());
    for (int n : counts)
        run(n, home);
    std::printf("load average at the end %s\n", KernovaBench::loadAverage().c_str());
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
