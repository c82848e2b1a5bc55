// The program's own settings files: a file that cannot be used is kept aside
// with its bytes untouched (never over an earlier kept copy), a file far too
// large is never read, and the defaults are used in their place.
#include "platform/DataPaths.h"
#include "settings/FontSettingsController.h"
#include "tests/settings/SettingsTestServices.h"
#include "settings/SettingsFiles.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QSettings>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace Kernova::Settings;

namespace {

std::string bytesOf(const fs::path& p)
{
    return Kernova::Test::readTextFile(p);
}

void writeBytes(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A file of `size` bytes that takes no disk space.
void writeSparse(const fs::path& p, qint64 size)
{
    fs::create_directories(p.parent_path());
    QFile f(QString::fromStdString(p.string()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{\"sidebar\": \"Ctrl+B\"");
    ASSERT_TRUE(f.resize(size));
}

// 4 KiB of overrides in Latin-1: valid JSON shape, invalid UTF-8.
std::string latin1Overrides()
{
    std::string s = "{\"sidebar\": \"Ctrl+\xe9\", \"note\": \"";
    s.append(4096 - s.size() - 2, 'x');
    return s + "\"}";
}

void removeAll(const fs::path& dir)
{
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

TEST(SettingsFiles, KeepAsideKeepsBytesAndNeverReplacesAnEarlierCopy)
{
    const fs::path dir = Kernova::Test::makeTempDir("aside");
    const fs::path file = dir / "shortcuts_config.json";
    const QString path = QString::fromStdString(file.string());
    const std::string first = latin1Overrides();
    const std::string second = std::string("{ broken\0\xff", 10);

    writeBytes(file, first);
    EXPECT_EQ(keepFileAside(path), path + ".broken");
    writeBytes(file, second);
    EXPECT_EQ(keepFileAside(path), path + ".broken.2");
    writeBytes(file, "third");
    EXPECT_EQ(keepFileAside(path), path + ".broken.3");

    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(bytesOf(dir / "shortcuts_config.json.broken"), first) << "the original bytes, not re-encoded";
    EXPECT_EQ(fs::file_size(dir / "shortcuts_config.json.broken"), 4096u);
    EXPECT_EQ(bytesOf(dir / "shortcuts_config.json.broken.2"), second);
    EXPECT_EQ(bytesOf(dir / "shortcuts_config.json.broken.3"), "third");
    EXPECT_EQ(keepFileAside(path), QString()) << "nothing to move";
}

TEST(SettingsFiles, BoundedRead)
{
    const fs::path dir = Kernova::Test::makeTempDir("bounded");
    writeBytes(dir / "small.json", "{}");
    writeSparse(dir / "huge.json", 150LL * 1024 * 1024);
    struct Case { const char* name; fs::path path; SettingsFileRead::Status status; qint64 size; };
    const Case cases[] = {
        {"small", dir / "small.json", SettingsFileRead::Status::Read, 2},
        {"150 MB", dir / "huge.json", SettingsFileRead::Status::TooLarge, 150LL * 1024 * 1024},
        {"missing", dir / "none.json", SettingsFileRead::Status::Missing, 0},
    };
    for (const auto& c : cases) {
        const SettingsFileRead r = readSettingsFile(QString::fromStdString(c.path.string()));
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.size, c.size) << c.name;
        EXPECT_LE(r.bytes.size(), 2) << c.name << ": nothing of a refused file is read";
    }
    // Exactly at the limit is still read; one byte more is not.
    writeSparse(dir / "edge.json", 64);
    EXPECT_EQ(readSettingsFile(QString::fromStdString((dir / "edge.json").string()), 64).status,
              SettingsFileRead::Status::Read);
    EXPECT_EQ(readSettingsFile(QString::fromStdString((dir / "edge.json").string()), 63).status,
              SettingsFileRead::Status::TooLarge);
}

// The shortcut store reads its file through the settings controller: an
// unusable file comes back empty (the defaults) and is found aside, intact.
TEST(FontSettingsController, UnusableStateDocumentIsKeptAside)
{
    const fs::path dir = Kernova::Platform::configDirectory();
    const fs::path file = dir / "shortcuts_config.json";
    const QString path = QString::fromStdString(file.string());
    struct Case { const char* name; std::string bytes; qint64 sparseSize; bool keptAside; };
    const Case cases[] = {
        {"overrides", "{\n  \"sidebar\": \"Ctrl+Alt+B\"\n}", 0, false},
        {"empty", "", 0, false},
        {"Latin-1 text", latin1Overrides(), 0, true},
        {"array", "[\"Ctrl+Q\"]", 0, true},
        {"parse error", "{ broken", 0, true},
        {"150 MB", "", 150LL * 1024 * 1024, true},
    };
    FontSettingsController settings{Kernova::Test::processSettingsServices()};
    for (const auto& c : cases) {
        removeAll(dir);
        if (c.sparseSize)
            writeSparse(file, c.sparseSize);
        else
            writeBytes(file, c.bytes);
        const std::string before = c.sparseSize ? std::string() : bytesOf(file);

        const QString text = settings.importThemeFromFile(path);
        if (!c.keptAside) {
            EXPECT_EQ(text.toStdString(), c.bytes) << c.name;
            EXPECT_TRUE(fs::exists(file)) << c.name;
            EXPECT_FALSE(fs::exists(dir / "shortcuts_config.json.broken")) << c.name;
            continue;
        }
        EXPECT_TRUE(text.isEmpty()) << c.name << ": the defaults are used";
        EXPECT_FALSE(fs::exists(file)) << c.name;
        const fs::path aside = dir / "shortcuts_config.json.broken";
        ASSERT_TRUE(fs::exists(aside)) << c.name;
        if (c.sparseSize)
            EXPECT_EQ(static_cast<qint64>(fs::file_size(aside)), c.sparseSize) << c.name;
        else
            EXPECT_EQ(bytesOf(aside), before) << c.name << ": byte for byte";

        // The next save writes a fresh file and leaves the kept copy alone.
        EXPECT_TRUE(settings.exportThemeToFile(path, "{}"));
        EXPECT_EQ(bytesOf(file), "{}") << c.name;
        EXPECT_TRUE(fs::exists(aside)) << c.name;
    }
    removeAll(dir);
}

// A theme file the user picks is theirs: an unusable one is refused, never
// moved.
TEST(FontSettingsController, UnusableThemeFileIsRefusedInPlace)
{
    const fs::path dir = Kernova::Test::makeTempDir("themes");
    struct Case { const char* name; std::string bytes; qint64 sparseSize; };
    const Case cases[] = {
        {"Latin-1 text", latin1Overrides(), 0},
        {"150 MB", "", 150LL * 1024 * 1024},
    };
    FontSettingsController settings{Kernova::Test::processSettingsServices()};
    for (const auto& c : cases) {
        const fs::path file = dir / "Ocean.json";
        if (c.sparseSize)
            writeSparse(file, c.sparseSize);
        else
            writeBytes(file, c.bytes);
        EXPECT_TRUE(settings.importThemeFromFile(QString::fromStdString(file.string())).isEmpty()) << c.name;
        EXPECT_TRUE(fs::exists(file)) << c.name;
        EXPECT_FALSE(fs::exists(dir / "Ocean.json.broken")) << c.name;
    }
    // An ordinary theme (not a JSON object check: any UTF-8 text) is read.
    writeBytes(dir / "Ocean.json", "{\"name\": \"Ocean \xc3\xa9\"}");
    EXPECT_EQ(settings.importThemeFromFile(QString::fromStdString((dir / "Ocean.json").string())),
              QString::fromUtf8("{\"name\": \"Ocean \xc3\xa9\"}"));
}

// Whatever the settings store writes itself is recognised as settings, so a
// real file is never taken for a damaged one.
TEST(SettingsFiles, StoreTextWrittenByTheStoreIsRecognised)
{
    const fs::path dir = Kernova::Test::makeTempDir("store");
    const QString path = QString::fromStdString((dir / "Kernova.conf").string());
    {
        QSettings s(path, QSettings::IniFormat);
        s.setValue("Theme/Mode", "dark");
        s.setValue("Theme/CustomJson", "{\n  \"name\": \"Ünïcödé = théme\",\n  \"colors\": {}\n}");
        s.setValue("Window/Geometry", QByteArray("\0\x01\x02\xff binary", 12));
        s.setValue("Recent/Folders", QStringList{"/home/u/Fonts", "/mnt/Schriften äöü", "a=b;c"});
        s.setValue("Key With Spaces/and=equals", 3.5);
        s.beginWriteArray("Collections");
        for (int i = 0; i < 3; ++i) {
            s.setArrayIndex(i);
            s.setValue("name", QStringLiteral("Set %1\t[x]").arg(i));
        }
        s.endArray();
        s.sync();
        ASSERT_EQ(s.status(), QSettings::NoError);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    EXPECT_TRUE(looksLikeSettingsStore(written)) << written.toStdString();

    struct Case { const char* name; QByteArray bytes; bool settings; };
    const Case cases[] = {
        {"empty", QByteArray(), true},
        {"comments", "; a comment\n# another\n\n[General]\nkey=value\n", true},
        {"plain text", "hello world\nthis is not ini\n", false},
        {"NUL bytes", QByteArray("[Theme]\nMode=dark\n\0\0\0", 21), false},
        {"Latin-1", "[Theme]\nMode=d\xe9rk\n", false},
        {"random", QByteArray("\x8f\x12\xa0\x7f\x01=\x33", 7), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(looksLikeSettingsStore(c.bytes), c.settings) << c.name;
}

// A damaged settings store is kept aside when the controller starts, before
// the next setting change would rewrite it; a sound one is left alone.
TEST(FontSettingsController, DamagedSettingsStoreIsKeptAsideBeforeTheNextChange)
{
    const fs::path store = settingsStorePath().toStdString();
    EXPECT_EQ(settingsStorePath(), QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova")).fileName());
    const fs::path aside = store.string() + ".broken";
    struct Case { const char* name; std::string bytes; qint64 sparseSize; bool keptAside; };
    const Case cases[] = {
        {"sound", "[Theme]\nMode=light\n", 0, false},
        {"plain text", "hello world\nthis is not ini\n", 0, true},
        {"random bytes", std::string("\x8f\x12\xa0\x7f\x01=\x33\x00\xfe", 9), 0, true},
        {"150 MB", "", 150LL * 1024 * 1024, true},
    };
    for (const auto& c : cases) {
        removeAll(store.parent_path());
        if (c.sparseSize)
            writeSparse(store, c.sparseSize);
        else
            writeBytes(store, c.bytes);

        FontSettingsController settings{Kernova::Test::processSettingsServices()};
        EXPECT_EQ(fs::exists(aside), c.keptAside) << c.name;
        EXPECT_EQ(settings.themeMode(), "light") << c.name;
        settings.saveThemePreference("dark", QString());
        EXPECT_EQ(QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova")).value("Theme/Mode").toString(), "dark")
            << c.name;
        if (!c.keptAside)
            continue;
        if (c.sparseSize)
            EXPECT_EQ(static_cast<qint64>(fs::file_size(aside)), c.sparseSize) << c.name;
        else
            EXPECT_EQ(bytesOf(aside), c.bytes) << c.name << ": the original, byte for byte";
    }
    removeAll(store.parent_path());
}

// A settings store that is not a regular file of its own is kept aside
// without being opened for reading: a pipe would hold the start for ever and
// a link would be written through. The link's target stays as it was.
TEST(SettingsFiles, StoreThatIsNotARegularFileIsKeptAsideUnread)
{
    const fs::path dir = Kernova::Test::makeTempDir("irregular");
    const fs::path target = dir / "elsewhere.conf";
    writeBytes(target, "[Theme]\nMode=dark\n");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"link to a settings file", [&](const fs::path& p) { fs::create_symlink(target, p); }},
        {"link to a pipe",
         [&](const fs::path& p) {
             ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
             fs::create_symlink(dir / "pipe", p);
         }},
        {"folder", [](const fs::path& p) { fs::create_directories(p); }},
    };
    for (const Case& c : cases) {
        const fs::path store = dir / (std::string(c.name) + ".conf");
        c.make(store);
        const QString path = QString::fromStdString(store.string());
        const SettingsFileRead read = readSettingsFile(path, kSettingsFileLimit, false);
        EXPECT_EQ(read.status, SettingsFileRead::Status::Unreadable) << c.name;
        EXPECT_TRUE(read.notRegularFile) << c.name;
        EXPECT_EQ(screenSettingsStore(path), path + ".broken") << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(store))) << c.name;
    }
    EXPECT_EQ(bytesOf(target), "[Theme]\nMode=dark\n");
    EXPECT_FALSE(readSettingsFile(QString::fromStdString(target.string())).notRegularFile);
    // Other settings documents may be links (read through); a pipe never is.
    const fs::path linked = dir / "linked.json";
    fs::create_symlink(target, linked);
    EXPECT_EQ(readSettingsFile(QString::fromStdString(linked.string())).status, SettingsFileRead::Status::Read);
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    EXPECT_TRUE(readSettingsFile(QString::fromStdString((dir / "pipe.json").string())).notRegularFile);
}
