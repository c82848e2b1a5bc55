#pragma once

// Shared fixture of the catalogue tests: a font database in a temporary
// folder filled with generated families, and a model over it whose
// background tasks wait in a queue until the test runs them.

#include "activation/FontActivator.h"
#include "analysis/BackgroundJobQueue.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/details/ApplicationFonts.h"
#include "catalog/details/GlyphTableCache.h"
#include "catalog/details/VariationAxes.h"
#include "db/FontDatabase.h"
#include "library/CloudDrives.h"
#include "library/WindowsFontProtection.h"
#include "library/organisation/CollectionStore.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Reaches the model's row store and hydration state.
class FontCatalogModelTestAccess {
public:
    static CatalogRowStore& rowStore(FontCatalogModel& m) { return m.rowStore; }
    static QList<FontItem> rows(FontCatalogModel& m) { return m.rowStore.shownSnapshot(); }
    static QList<FontItem> allRows(FontCatalogModel& m) { return m.rowStore.allRowsSnapshot(); }
    // Replaces every list with `rows`, as a load would (no signals).
    static void setRows(FontCatalogModel& m, const QList<FontItem>& rows) { setRows(m, rows, rows); }
    // Held rows with only `visible` of them shown.
    static void setRows(FontCatalogModel& m, const QList<FontItem>& held, const QList<FontItem>& visible)
    {
        m.beginResetModel();
        m.rowStore.replaceAll(held, visible);
        m.endResetModel();
    }
    static void reverseRows(FontCatalogModel& m)
    {
        QList<FontItem> reversed = rows(m);
        std::reverse(reversed.begin(), reversed.end());
        setRows(m, reversed);
    }
    static QSet<QString> pending(FontCatalogModel& m)
    {
        return m.hydration.pending();
    }
    static int hydratedCount(FontCatalogModel& m) { return m.rowStore.hydratedCount(); }
    static void setCursor(FontCatalogModel& m, int loaded, int total)
    {
        m.loads.setCursor(loaded, total);
    }
    static std::pair<int, int> cursor(FontCatalogModel& m) { return {m.loads.loadedCount(), m.loads.totalAvailable()}; }
    // What adding a watched folder does once its files are indexed.
    static void enterCachingStage(FontCatalogModel& m)
    {
        m.progress.beginScan(QStringLiteral("Fonts"));
        m.progress.beginCaching(0);
    }
    static void setGoogleRows(FontCatalogModel& m, const QList<FontItem>& rows) { m.rowStore.setGoogleRows(rows); }
    // What the search setter does when it filters in memory: a new
    // generation without a load.
    static void advanceGenerationWithoutLoad(FontCatalogModel& m) { m.loads.advanceGeneration(); }
};

namespace Kernova::Test {

using Kernova::CachedFontEntry;
using Kernova::FontDatabase;

// `s` with the process's preview fonts, glyph catalogues and listed axes, as
// the program gives its model.
inline CatalogServices withProcessDetailCaches(CatalogServices s)
{
    s.applicationFonts = []() -> ApplicationFontCache& { return ApplicationFontCache::instance(); };
    s.glyphTables = []() -> GlyphTableCache& { return GlyphTableCache::instance(); };
    s.builtInAxes = []() -> BuiltInVariableAxes& { return BuiltInVariableAxes::instance(); };
    return s;
}

// Background work held until the test runs it (on the test's thread).
// Tasks may be queued from any thread.
class TaskQueue {
public:
    std::function<void(std::function<void()>)> runner()
    {
        return [this](std::function<void()> task) {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        };
    }
    size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_tasks.size();
    }
    // Runs the queued tasks (and those they queue), then delivers their
    // results to the model.
    void runAll()
    {
        while (std::function<void()> task = take()) {
            task();
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
    void runFirst()
    {
        take()();
        QCoreApplication::processEvents();
    }
    // Runs the first task; what it posts stays queued until events are
    // processed.
    void runFirstHeld() { take()(); }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_tasks.clear();
    }

private:
    std::function<void()> take()
    {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty())
            return {};
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        return task;
    }

    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};

inline std::string familyName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "Family %05d", i);
    return name;
}

// Family keys of the generated families first..last.
inline QSet<QString> familyKeys(int first, int last)
{
    QSet<QString> out;
    for (int i = first; i <= last; ++i)
        out.insert(QString::fromStdString(familyName(i)).toLower());
    return out;
}

// One font file of a generated family.
inline CachedFontEntry styleEntry(const std::string& family, const std::string& style, const std::string& path)
{
    CachedFontEntry e;
    e.info.filePath = path;
    e.info.fileName = path.substr(path.find_last_of('/') + 1);
    e.info.familyName = family;
    e.info.styleName = style;
    e.info.postscriptName = family + "-" + style;
    e.info.format = "TTF";
    e.info.glyphCount = 250;
    e.info.fileSize = 1000;
    e.lastWriteTime = 100;
    e.fileSize = 1000;
    return e;
}

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = makeTempDir("catalog");
        db = std::make_unique<FontDatabase>(dir);
        ASSERT_TRUE(db->initialize());
    }

    // `count` families named "Family 00000" ... with `styles` styles each.
    void addFamilies(int count, int styles = 2, int first = 0)
    {
        static const char* const names[] = {"Regular", "Bold", "Italic", "Bold Italic"};
        std::vector<CachedFontEntry> entries;
        for (int i = first; i < first + count; ++i) {
            for (int s = 0; s < styles; ++s)
                entries.push_back(styleEntry(familyName(i), names[s % 4],
                                             "/fonts/" + familyName(i) + "-" + std::to_string(s) + ".ttf"));
        }
        ASSERT_TRUE(db->putBatch(entries));
    }

    CatalogServices servicesWithQueue()
    {
        CatalogServices s;
        s.database = db.get();
        s.engine = &FontActivator::getInstance();
        s.activeFontPaths = [] { return std::vector<std::string>(); };
        s.favoritePaths = [] { return std::vector<std::string>(); };
        s.collections = &CollectionStore::instance();  // the test home's
        s.jobQueue = Kernova::BackgroundJobQueue::instance();
        s.protection = &WindowsFontProtection::instance();
        s.cloudFolders = []() -> CloudFolderLocator& { return CloudFolderLocator::instance(); };
        s.runTask = tasks.runner();
        return withProcessDetailCaches(std::move(s));
    }

    std::unique_ptr<FontCatalogModel> makeModel()
    {
        return std::make_unique<FontCatalogModel>(servicesWithQueue());
    }

    // Loads the view and applies the result.
    void load(FontCatalogModel& model)
    {
        model.loadFromDatabase();
        tasks.runAll();
    }

    static QVariant read(FontCatalogModel& model, int row, int role) { return model.data(model.index(row), role); }

    std::filesystem::path dir;
    std::unique_ptr<FontDatabase> db;
    TaskQueue tasks;
};

// Stub rows named "Family 00000" ... for tests of the row logic alone.
inline QList<FontItem> stubRows(int count)
{
    QList<FontItem> rows;
    for (int i = 0; i < count; ++i) {
        FontItem row;
        row.familyId = i + 1;
        row.family = QString::fromStdString(familyName(i));
        row.subfamily = QStringLiteral("Regular");
        row.format = QStringLiteral("OTF");
        row.hydrated = false;
        rows.append(row);
    }
    return rows;
}

}  // namespace Kernova::Test
