#pragma once

// Shared by the watched-folder tests: a catalogue, an organisation store, a
// real folder watcher and discovery over the test's own files, and a model
// on all of them whose background work waits for the test.

#include "catalog/folders/FolderServices.h"
#include "library/organisation/CollectionStore.h"
#include "db/FontCache.h"
#include "library/DirectoryWatcher.h"
#include "platform/Logger.h"
#include "tests/catalog/CatalogTestSupport.h"

#include <QSignalSpy>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace Kernova::Test {

namespace fs = std::filesystem;

inline fs::path fixtureFont(const char* name)
{
    return fixturePath(std::string("fonts/") + name);
}

inline void copyInto(const fs::path& font, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(font, to, fs::copy_options::overwrite_existing);
}

inline std::string appLog()
{
    Logger::getInstance().init();
    std::ifstream in(Logger::getInstance().filePath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class FoldersTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        cache = std::make_unique<FontCache>(*db);
        discovery.cache = cache.get();
        discovery.useFontconfigFileList = false;
        discovery.managedLinkFolder = (dir / "links").string();
        store = std::make_unique<CollectionStore>(makeTempDir("folders-store"));
        (void)store->load();  // a new store has no file yet
        watcher = std::make_unique<DirectoryWatcher>(*db, discovery);
        model = makeModel();
        model->setCollectionStore(store.get());
        CatalogFolderServices folderServices;
        folderServices.watcher = watcher.get();
        folderServices.discovery = discovery;
        folderServices.pickFolder = [this](const QString& title) {
            pickerTitles << title;
            return pickerAnswer;
        };
        model->setFolderServices(folderServices);
        toasts = std::make_unique<QSignalSpy>(model.get(), &FontCatalogModel::folderSyncToast);
    }
    void TearDown() override { watcher->stopAll(); }

    // A fresh catalogue, store, watcher and model for the next case of a
    // table, the old ones going in the order they depend on each other.
    void restart()
    {
        toasts.reset();
        model.reset();
        watcher->stopAll();
        watcher.reset();
        store.reset();
        tasks.runAll();
        cache.reset();
        db.reset();
        pickerTitles.clear();
        SetUp();
    }

    // Routes the watcher's batches to the model as the program does: a
    // queued call on the GUI thread.
    void connectWatcher()
    {
        watcher->setChangeCallback([m = model.get()](const std::vector<std::string>& added,
                                                      const std::vector<std::string>& removed) {
            m->queueIncrementalChanges(added, removed);
        });
    }

    // Runs queued work and delivers events until `condition` holds or the
    // limit has passed.
    template <typename Condition>
    bool runUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            tasks.runAll();
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    QStringList toastTexts() const
    {
        QStringList out;
        for (const auto& args : *toasts)
            out << args.at(0).toString();
        return out;
    }
    QStringList familiesShown()
    {
        QStringList out;
        for (int i = 0; i < model->rowCount(); ++i)
            out << read(*model, i, FontCatalogModel::FamilyRole).toString();
        return out;
    }
    bool catalogued(const fs::path& p) { return !db->getFontsByPaths({p.string()}).empty(); }

    std::unique_ptr<FontCache> cache;
    DiscoveryServices discovery;
    std::unique_ptr<CollectionStore> store;
    std::unique_ptr<DirectoryWatcher> watcher;
    std::unique_ptr<FontCatalogModel> model;
    std::unique_ptr<QSignalSpy> toasts;
    QStringList pickerTitles;
    QString pickerAnswer;
};

}  // namespace Kernova::Test
