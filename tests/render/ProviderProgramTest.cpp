// The real program's cards under a display: the specimens of a catalogue of
// real fonts come from the provider (and land in specimens.db), and a font
// that cannot show the text gets no picture. A picture of the screen is kept
// under the build folder for the reader.
#include "tests/catalog/ScreenGrab.h"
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

using Kernova::Test::grabScreen;

constexpr const char* kPresented = "Main application window presented to user smoothly.";

fs::path dataFolder()
{
    return fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
}

uint16_t u16(const QByteArray& b, qsizetype at)
{
    return uint16_t(uchar(b[at]) << 8 | uchar(b[at + 1]));
}

void put16(QByteArray& b, qsizetype at, uint16_t v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

// Where table `tag` starts, or -1.
qsizetype tableOffset(const QByteArray& b, const char* tag)
{
    for (int i = 0; i < u16(b, 4); ++i) {
        const qsizetype record = 12 + 16 * i;
        if (b.mid(record, 4) == tag)
            return qsizetype(u16(b, record + 8)) << 16 | u16(b, record + 10);
    }
    return -1;
}

// A copy of a committed font whose character map is moved 0x3000 code
// points up (its letters answer for kana instead) and whose glyphs are all
// empty: a font that lacks every character of a Latin text and draws
// nothing in their place.
fs::path fontLackingTheText(const fs::path& folder)
{
    QFile in(QString::fromStdString(Kernova::Test::fixturePath("generated/arabic-beh.ttf").string()));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray b = in.readAll();
    const qsizetype head = tableOffset(b, "head"), loca = tableOffset(b, "loca"), maxp = tableOffset(b, "maxp");
    const qsizetype cmap = tableOffset(b, "cmap");
    if (head < 0 || loca < 0 || maxp < 0 || cmap < 0 || u16(b, head + 50) != 0)
        return {};
    for (int g = 0; g <= u16(b, maxp + 4); ++g)
        put16(b, loca + 2 * g, 0);  // short offsets: every glyph starts and ends at 0
    // The fixture's Unicode subtables share one format 4 table.
    const qsizetype sub = cmap + (qsizetype(u16(b, cmap + 8)) << 16 | u16(b, cmap + 10));
    if (u16(b, sub) != 4)
        return {};
    const int segments = u16(b, sub + 6) / 2;
    const qsizetype ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments;
    for (int s = 0; s < segments; ++s) {
        if (u16(b, ends + 2 * s) == 0xFFFF)
            continue;
        put16(b, ends + 2 * s, u16(b, ends + 2 * s) + 0x3000);
        put16(b, starts + 2 * s, u16(b, starts + 2 * s) + 0x3000);
        put16(b, deltas + 2 * s, uint16_t(u16(b, deltas + 2 * s) - 0x3000));
    }
    fs::create_directories(folder);
    const fs::path out = folder / "LacksTheText.ttf";
    QFile file(QString::fromStdString(out.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(b) != b.size())
        return {};
    return out;
}

// The DejaVu fonts and the font lacking the text, catalogued as the scanner does.
bool prepareCatalogue(const fs::path& lackingFolder)
{
    fs::create_directories(dataFolder());
    Kernova::FontDatabase db(dataFolder());
    if (!db.initialize())
        return false;
    const auto dejaVu = Kernova::Test::storeFolderFonts(db, Kernova::Test::kDejaVuFolder);
    const auto all = Kernova::Test::storeFolderFonts(db, lackingFolder);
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

}  // namespace

TEST(ProviderProgram, CardsShowTheirSpecimensAndAFontLackingTheTextGetsNone)
{
    if (std::getenv("DISPLAY") == nullptr || !fs::exists(Kernova::Test::kDejaVuFolder))
        GTEST_SKIP() << "needs a display and the DejaVu fonts";
    const fs::path lackingFolder = fs::path(std::getenv("HOME")) / "lacking";
    const fs::path lacking = fontLackingTheText(lackingFolder);
    ASSERT_FALSE(lacking.empty());
    ASSERT_TRUE(prepareCatalogue(lackingFolder));

    const Installation inst;
    const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
    ASSERT_TRUE(program->waitForStarted(10000));
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("[Catalog] Compact Index loaded")) << inst.log();

    // The cards' specimens are rendered by the provider and kept.
    EXPECT_TRUE(inst.waitUntil([] { return storedSpecimens(std::string(Kernova::Test::kDejaVuFolder) + "/%") >= 2; },
                               "two specimens kept", {dataFolder()}))
        << inst.log();
    const fs::path shot = fs::path(KERNOVA_SCREENSHOT_DIR) / "provider-cards.png";
    fs::create_directories(shot.parent_path());
    EXPECT_FALSE(grabScreen(shot).isNull());
    // Nothing was kept for the font that shows no ink.
    EXPECT_EQ(storedSpecimens(lacking.string()), 0);

    Kernova::Test::quitAndExpectCleanExit(*program);
    const std::string log = inst.log();
    EXPECT_EQ(log.find("[QML WARN]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[QML CRITICAL]"), std::string::npos) << log;
}

TEST(ProviderProgram, FontsWithoutLatinLettersShowTheirOwnScriptOnTheCards)
{
    // Installed Noto fonts of scripts other than Latin, small ones among
    // them: every card gets a picture (a sample the font holds whole; a
    // blank one would not be kept) and nothing is downloaded for them.
    const char* const files[] = {"NotoLoopedLao-Regular.ttf", "NotoSansArabicUI-Regular.ttf",
                                 "NotoSansAdlam-Regular.ttf", "NotoSansBassaVah-Regular.ttf",
                                 "NotoSansBatak-Regular.ttf", "NotoSansCaucasianAlbanian-Regular.ttf",
                                 "NotoSansLydian-Regular.ttf", "NotoSansTagalog-Regular.ttf"};
    const fs::path noto = "/usr/share/fonts/truetype/noto";
    if (std::getenv("DISPLAY") == nullptr || !fs::exists(noto / files[0]))
        GTEST_SKIP() << "needs a display and the Noto fonts";
    const fs::path folder = fs::path(std::getenv("HOME")) / "scripts";
    fs::create_directories(folder);
    for (const char* f : files)
        fs::copy_file(noto / f, folder / f, fs::copy_options::overwrite_existing);
    {
        fs::create_directories(dataFolder());
        Kernova::FontDatabase db(dataFolder());
        ASSERT_TRUE(db.initialize());
        ASSERT_GE(Kernova::Test::storeFolderFonts(db, folder).size(), std::size(files));
        db.close();
    }

    const Installation inst;
    const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
    ASSERT_TRUE(program->waitForStarted(10000));
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("[Catalog] Compact Index loaded")) << inst.log();
    const int expected = int(std::size(files));
    EXPECT_TRUE(inst.waitUntil([&] { return storedSpecimens(folder.string() + "/%") >= expected; },
                               "a specimen of every font kept", {dataFolder()}))
        << storedSpecimens(folder.string() + "/%") << " of " << expected << "\n"
        << inst.log();
    const fs::path shot = fs::path(KERNOVA_SCREENSHOT_DIR) / "provider-script-cards.png";
    fs::create_directories(shot.parent_path());
    EXPECT_FALSE(grabScreen(shot).isNull());

    Kernova::Test::quitAndExpectCleanExit(*program);
    const std::string log = inst.log();
    EXPECT_EQ(log.find("GoogleFontDownloadQueue: Worker started"), std::string::npos)
        << "nothing is fetched for installed fonts\n" << log;
    EXPECT_EQ(log.find("[QML WARN]"), std::string::npos) << log;
}
