/*
 * Lets the matcher tests run real matching against a small database while the library and the log
 * stay under their control. MatcherLibraryDb parses font files into a database of its own and
 * builds the engine on it. FakeMatcherLibrary answers from fields the test fills in and notes
 * activation requests without carrying them out. LogWatch compares the log before and after a
 * step, so it has to be created before the step it measures.
 */
#pragma once

// Helpers of the matching run tests: a library the test controls, a font
// database with a few fixture fonts, and the log lines written meanwhile.

#include "db/FontDatabase.h"
#include "fontfile/FontFileParser.h"
#include "matcher/FontMatcherController.h"
#include "matcher/MatcherLibrary.h"
#include "matcher/engine/FontMatcherEngine.h"
#include "matcher/engine/GlyphFingerprinter.h"
#include "platform/Logger.h"
#include "tests/matcher/MatcherControllerTestSupport.h"
#include "tests/support/WaitFor.h"

#include <QSet>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

namespace Kernova::Test {

// A library whose answers the test sets, recording what it was asked to do.
class FakeMatcherLibrary : public MatcherLibrary {
public:
    bool isFontActive(const QString& path) override
    {
        std::lock_guard lock(mutex);
        return active.contains(path);
    }
    bool isFavorite(const QString& path) override
    {
        std::lock_guard lock(mutex);
        return favourites.contains(path);
    }
    void toggleFavorite(const QString& path) override
    {
        std::lock_guard lock(mutex);
        // remove() returns false for a path that was not in the set, and then it is added.
        if (!favourites.remove(path))
            favourites.insert(path);
    }
    void setActivationAsync(const QString& path, bool activate, const QString& family) override
    {
        // Gives entries such as "/a/B.ttf|1|Roboto", with 0 in the middle for a deactivation.
        activations << QStringLiteral("%1|%2|%3").arg(path).arg(activate).arg(family);
    }
    // The catalogue has a single row, number 0, and familyFiles answers for that row only.
    int findFontByFamily(const QString& family) override { return family == rowFamily ? 0 : -1; }
    std::optional<FamilyFiles> familyFiles(int row) override
    {
        if (row != 0)
            return std::nullopt;
        return files;
    }
    QString licenseClass(const QString& path) override { return classOfFile ? classOfFile(path) : QString(); }

    std::mutex mutex;
    QSet<QString> active;
    QSet<QString> favourites;
    QStringList activations;
    QString rowFamily;
    FamilyFiles files;
    std::function<QString(const QString&)> classOfFile;
};

// A font database in a folder of its own holding the given font files.
struct MatcherLibraryDb {
    // The fingerprint function is set before the database is opened and filled, and the engine
    // comes last. A file that doesn't parse is passed over without clearing ok, while one failed
    // putFont clears it and stops further inserts.
    explicit MatcherLibraryDb(const std::vector<std::string>& fontFiles)
        : dir(makeTempDir("matcher-db")), db(std::make_unique<FontDatabase>(dir))
    {
        db->setFingerprintFunction(computeGlyphFingerprint);
        ok = db->initialize();
        for (const std::string& file : fontFiles) {
            FontInfo info;
            if (!parseFontFile(file, info))
                continue;
            info.filePath = file;
            ok = ok && db->putFont(file, 100, int64_t(std::filesystem::file_size(file)), info);
        }
        engine = std::make_unique<FontMatcherEngine>(*db);
    }
    std::filesystem::path dir;
    std::unique_ptr<FontDatabase> db;
    // Declared after db, which it refers to, so it is destroyed first.
    std::unique_ptr<FontMatcherEngine> engine;
    bool ok = false;
};

// Counts the log lines holding `text` written since construction.
class LogWatch {
public:
    explicit LogWatch(std::string text) : m_text(std::move(text))
    {
        // The logger is initialised first, so that its file path is set when the starting count is
        // taken.
        Logger::getInstance().init();
        m_before = count();
    }
    int added() const { return count() - m_before; }

private:
    int count() const
    {
        const std::string content = readTextFile(Logger::getInstance().filePath());
        int n = 0;
        for (std::size_t at = content.find(m_text); at != std::string::npos; at = content.find(m_text, at + 1))
            ++n;
        return n;
    }
    std::string m_text;
    int m_before = 0;
};

inline std::string fixtureFont(const std::string& name)
{
    return fixturePath("fonts/" + name).string();
}

}  // namespace Kernova::Test
