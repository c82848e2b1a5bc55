/*
 * Builds throwaway libraries for the backup tests and turns their contents into text that can be
 * compared. A library opens its database and collection store on one data folder, then builds the
 * manager over both and the Google index, so teardown has to run the other way round. Fonts are
 * added as catalogue rows only, with set-up failures thrown as exceptions. The two text helpers
 * put files, tag paths, relinks and notes in a fixed order, so that equal contents give equal
 * strings.
 */
#include "tests/backup/BackupTestSupport.h"

#include "tests/support/TestEnvironment.h"

#include <stdexcept>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace Kernova::Test {

const char* testGoogleCatalogue()
{
    // The Open Sans variant has an address but no name, unlike the two Roboto ones, so the index
    // is also loaded with an incomplete entry.
    return R"([{"family":"Roboto","variants":[
        {"name":"Regular","url":"https://fonts.gstatic.com/s/roboto/v30/Roboto-Regular.ttf"},
        {"name":"Bold","url":"https://fonts.gstatic.com/s/roboto/v30/Roboto-Bold.ttf"}]},
      {"family":"Open Sans","variants":[{"url":"https://fonts.gstatic.com/s/opensans/OpenSans-Regular.ttf"}]}])";
}

// Members are initialised in the order the struct declares them, not the order written here.
// dataDir is built from root, and db and store from dataDir, so that declaration order must stay.
BackupLibrary::BackupLibrary(const std::string& prefix)
    : root(makeTempDir(prefix)), dataDir(root / "data"),
      db(std::make_unique<FontDatabase>(dataDir)), store(std::make_unique<CollectionStore>(dataDir))
{
    std::filesystem::create_directories(dataDir);
    // The data folder has to exist before this call. A gtest ASSERT cannot be used in a
    // constructor, so a failure is thrown instead and ends the test.
    if (!(db->initialize()))
        throw std::runtime_error("test set-up failed: initialize");
    google.loadFromDocument(testGoogleCatalogue());
    manager = std::make_unique<Backup::LibraryBackupManager>(*db, *store, google);
    manager->setSnapshotDirectory(root / "Backups");
}

BackupLibrary::~BackupLibrary()
{
    // The manager was built over the database and the store, so it goes first. The store is
    // flushed before it is released, and the database is closed last.
    manager.reset();
    store->flush();
    store.reset();
    db->close();
}

void BackupLibrary::addFont(const std::string& path, const std::string& family, const std::string& style,
                            const std::string& postscript)
{
    FontInfo info;
    info.filePath = path;
    info.fileName = std::filesystem::path(path).filename().string();
    info.familyName = family;
    info.styleName = style;
    info.postscriptName = postscript;
    info.format = "OTF";
    if (!(db->putFont(path, 1, 1000, info)))
        throw std::runtime_error("test set-up failed: putFont");
}

std::string BackupLibrary::licencePath() const
{
    return (dataDir / "font_licenses.json").string();
}

std::string folderFingerprint(const std::filesystem::path& folder)
{
    // The map sorts by relative path, because directory iteration has no fixed order. Relative
    // keys also let the same tree under two different roots give the same text.
    std::map<std::string, std::string> files;
    std::error_code ec;
    // With an error code nothing is thrown here: a folder that cannot be opened gives the end
    // iterator at once, so a missing folder and an empty one both yield an empty string.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file())
            files[it->path().lexically_relative(folder).string()] = readTextFile(it->path());
    }
    std::string out;
    for (const auto& [name, bytes] : files)
        out += name + "\n" + bytes + "\n";
    return out;
}

std::string organisationTables(FontDatabase& db)
{
    std::ostringstream out;
    std::vector<TagRecord> tags = db.getAllTags();
    for (const TagRecord& t : tags) {
        std::vector<std::string> paths = db.getTagFontPaths(t.id, false);
        std::sort(paths.begin(), paths.end());
        out << "T " << t.id << " " << t.name << " " << t.color << ":";
        for (const auto& p : paths)
            out << " " << p;
        out << "\n";
    }
    std::vector<std::string> relinks;
    // Each relink becomes one "name|type|id" string before sorting. A vector keeps duplicates, so
    // a relink stored twice shows up as two lines.
    for (const PendingRelink& r : db.getAllPendingRelinks())
        relinks.push_back(r.postscriptName + "|" + r.targetType + "|" + r.targetId);
    std::sort(relinks.begin(), relinks.end());
    for (const auto& r : relinks)
        out << "R " << r << "\n";
    std::map<std::string, std::string> notes;
    for (const auto& [key, n] : db.getAllFontNotes())
        notes[key] = n.notes + "|" + n.customLicense;
    for (const auto& [k, v] : notes)
        out << "N " << k << " " << v << "\n";
    return out.str();
}

}  // namespace Kernova::Test
