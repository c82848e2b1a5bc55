// The real program's cards under a display: the specimens of a catalogue of
// real fonts come from the provider (and land in specimens.db), and a font
// that cannot show the text gets no picture. A picture of the screen is kept
// under the build folder for the reader.
#include "tests/app/ProgramProcess.h"
#include "tests/catalog/DejaVuCatalogue.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <sqlite3.h>

namespace fs = std::filesystem;
using Kernova::Test::Installation;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";

fs::path dataFolder()
{
    return fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
}

// A copy of a committed font whose character map is renamed away: the font
// opens, but it has no glyph for any text.
fs::path fontWithoutCharacterMap(const fs::path& folder)
{
    QFile in(QString::fromStdString(Kernova::Test::fixturePath("fonts/Cantarell-Regular.otf").string()));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    if (bytes.size() < 12)
        return {};
    const int tables = (uchar(bytes[4]) << 8) | uchar(bytes[5]);
    for (int i = 0; i < tables && 12 + 16 * i + 4 <= bytes.size(); ++i) {
        if (bytes.mid(12 + 16 * i, 4) == "cmap")
            bytes[12 + 16 * i + 3] = 'X';
    }
    fs::create_directories(folder);
    const fs::path out = folder / "Unmapped.ttf";
    QFile file(QString::fromStdString(out.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return out;
}

// The DejaVu fonts and the unmapped font, catalogued as the scanner does.
bool prepareCatalogue(const fs::path& unmappedFolder)
{
    fs::create_directories(dataFolder());
    Kernova::FontDatabase db(dataFolder());
    if (!db.initialize())
        return false;
    const auto dejaVu = Kernova::Test::storeFolderFonts(db, Kernova::Test::kDejaVuFolder);
    const auto all = Kernova::Test::storeFolderFonts(db, unmappedFolder);
    db.close();
    return dejaVu.size() >= 2 && all.size() == dejaVu.size() + 1;
}

// Rows of specimens.db whose file path is like `pattern`; -1 when the file
// cannot be read yet.
int storedSpecimens(const std::string& pattern)
{
    const fs::path file = dataFolder() / "specimens.db";
    if (!fs::exists(file))
        return -1;
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 200);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM specimen_cache WHERE file_path LIKE ?;", -1, &s, nullptr)
            == SQLITE_OK) {
            sqlite3_bind_text(s, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW)
                count = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return count;
}

QImage grabScreen(const fs::path& out)
{
    QProcess grab;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    grab.setProcessEnvironment(env);
    grab.start(QString::fromLocal8Bit(KERNOVA_SCREEN_GRAB), {QString::fromStdString(out.string())});
    if (!grab.waitForFinished(20000) || grab.exitCode() != 0)
        return {};
    return QImage(QString::fromStdString(out.string()));
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);  // polling another process's files
    }
    return true;
}

}  // namespace

TEST(ProviderProgram, CardsShowTheirSpecimensAndAFontLackingTheTextGetsNone)
{
    if (std::getenv("DISPLAY") == nullptr || !fs::exists(Kernova::Test::kDejaVuFolder))
        GTEST_SKIP() << "needs a display and the DejaVu fonts";
    const fs::path unmappedFolder = fs::path(std::getenv("HOME")) / "unmapped";
    const fs::path unmapped = fontWithoutCharacterMap(unmappedFolder);
    ASSERT_FALSE(unmapped.empty());
    ASSERT_TRUE(prepareCatalogue(unmappedFolder));

    const Installation inst;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("KERNOVA_DEBUG", "1");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(inst.runtime().string()));
    env.remove("KERNOVA_LIVE");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QString::fromStdString((inst.dir() / "kernova").string()), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(inst.waitForLog(kPresented, 0, 30000)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("[Catalog] Compact Index loaded")) << inst.log();

    // The cards' specimens are rendered by the provider and kept.
    EXPECT_TRUE(waitUntil([] { return storedSpecimens(std::string(Kernova::Test::kDejaVuFolder) + "/%") >= 2; },
                          30000))
        << inst.log();
    const fs::path shot = fs::path(KERNOVA_SCREENSHOT_DIR) / "provider-cards.png";
    fs::create_directories(shot.parent_path());
    EXPECT_FALSE(grabScreen(shot).isNull());
    // Nothing was kept for the font that shows no ink.
    EXPECT_EQ(storedSpecimens(unmapped.string()), 0);

    Kernova::Test::quitAndExpectCleanExit(program);
    const std::string log = inst.log();
    EXPECT_EQ(log.find("[QML WARN]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[QML CRITICAL]"), std::string::npos) << log;
}
