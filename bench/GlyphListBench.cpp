// The first glyph listing of a large font through the catalogue model: the
// time the GUI thread spends in the request, the time until the pool thread
// has the catalogue ready, and a listing served from the cache afterwards.
// The anchor is a bare FreeType walk of the same face's character map
// (FT_Get_First_Char / FT_Get_Next_Char), in the same run.
// Usage: bench_glyphs [--json] [--font PATH] [--runs N]
//        (default: the Noto Sans CJK collection, 5 runs)
#include "activation/FontActivator.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/details/GlyphTableCache.h"
#include "db/FontDatabase.h"
#include "library/WindowsFontProtection.h"
#include "library/organisation/CollectionStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Puts one row in the view without a database load.
class FontCatalogModelTestAccess {
public:
    static void setRows(FontCatalogModel& m, const QList<FontItem>& rows)
    {
        m.beginResetModel();
        m.rowStore.replaceAll(rows, rows);
        m.endResetModel();
    }
};

namespace {

bool g_json = false;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void report(const char* name, double value, const char* unit, double anchor = -1)
{
    if (g_json) {
        std::printf("{\"bench\":\"glyphs\",\"name\":\"%s\",\"value\":%.3f,\"unit\":\"%s\"", name, value, unit);
        if (anchor >= 0)
            std::printf(",\"anchor\":%.3f,\"ratio\":%.2f", anchor, anchor > 0 ? value / anchor : 0.0);
        std::printf("}\n");
        return;
    }
    std::printf("  %-40s %10.2f %-5s", name, value, unit);
    if (anchor >= 0)
        std::printf("  (bare cmap walk %.2f %s, ratio %.2f)", anchor, unit, anchor > 0 ? value / anchor : 0.0);
    std::printf("\n");
}

// Opens the face and walks its whole character map; returns the codes seen.
long bareCmapWalk(const QByteArray& path)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return -1;
    long codes = 0;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.constData(), 0, &face) == 0) {
        FT_UInt glyph = 0;
        for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0; code = FT_Get_Next_Char(face, code, &glyph))
            ++codes;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return codes;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString font = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0)
            g_json = true;
        else if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc)
            font = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    if (!QFileInfo(font).isFile()) {
        std::fprintf(stderr, "bench_glyphs: no font at %s\n", qPrintable(font));
        return 1;
    }

    QTemporaryDir dir;
    Kernova::FontDatabase db(dir.path().toStdString());
    if (!db.initialize()) {
        std::fprintf(stderr, "bench_glyphs: no database\n");
        return 1;
    }
    CatalogServices services = catalogServicesFor(&db, FontActivator::getInstance(), CollectionStore::instance(),
                                                  WindowsFontProtection::instance());
    services.runTask = [](std::function<void()> task) { QThreadPool::globalInstance()->start(std::move(task)); };
    services.glyphTables = []() -> Kernova::GlyphTableCache& { return Kernova::GlyphTableCache::instance(); };
    FontCatalogModel model(services);
    FontItem item;
    item.family = QStringLiteral("Large Font");
    item.filePath = font;
    item.hydrated = true;
    FontCatalogModelTestAccess::setRows(model, {item});

    std::vector<double> request, ready, cached, walk;
    long codes = 0;
    int listed = 0;
    for (int run = 0; run < runs; ++run) {
        // The last run's pool work (the other categories' records) ends first.
        QThreadPool::globalInstance()->waitForDone();
        model.clearGlyphCache();
        QEventLoop loop;
        QObject::connect(&model, &FontCatalogModel::fontGlyphsReady, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        model.prepareFontGlyphs(0);
        request.push_back(timer.nsecsElapsed() / 1e6);
        loop.exec();
        ready.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        listed = static_cast<int>(model.getActualFontGlyphs(0).size());
        model.getActualFontCategories(0);
        cached.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        codes = bareCmapWalk(font.toLocal8Bit());
        walk.push_back(timer.nsecsElapsed() / 1e6);
    }

    if (!g_json)
        std::printf("bench_glyphs: %s, %ld mapped codes, %d listed, median of %d runs\n", qPrintable(font), codes,
                    listed, runs);
    report("GUI thread time of the first request", median(request), "ms");
    report("first listing ready (pool thread)", median(ready), "ms", median(walk));
    report("listing and categories from the cache", median(cached), "ms");
    return 0;
}
