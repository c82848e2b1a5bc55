// The classification sheet export of the training tools, in process and as
// the program's command-line mode without a display.
#include "analysis/ClassificationSheet.h"
#include "analysis/ClassificationSheetsExport.h"
#include "tests/support/TestEnvironment.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// Renders the expected sheet afresh with a library of its own. EXPECT is used because GoogleTest's
// ASSERT macros cannot return from a function that has a result.
std::vector<uint8_t> sheetOf(const std::string& path)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    std::vector<uint8_t> sheet;
    bool latin = false, mono = false;
    EXPECT_TRUE(renderClassificationSheet(library, path, sheet, latin, mono)) << path;
    FT_Done_FreeType(library);
    return sheet;
}

std::vector<uint8_t> pgmPixels(const std::filesystem::path& path)
{
    const std::string bytes = readTextFile(path);
    const std::string header = "P5\n224 224\n255\n";
    // The header is 15 bytes, so a valid file has exactly 15 + 50,176 = 50,191. Anything else
    // gives an empty vector, which cannot equal a real sheet and so fails the caller's comparison.
    if (bytes.size() != header.size() + 224 * 224 || bytes.compare(0, header.size(), header) != 0)
        return {};
    return std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(header.size()), bytes.end());
}

std::vector<nlohmann::json> jsonLines(const std::filesystem::path& path)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(readTextFile(path));
    std::string line;
    while (std::getline(in, line))
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// A list of two real fonts with a missing one between them.
std::filesystem::path writeList(const std::filesystem::path& dir)
{
    // The CRLF and the blank line are deliberate parts of the input: the carriage return must not
    // end up in the path, and the blank line must not use up a number.
    const std::string text = fixturePath("fonts/DejaVuSans.ttf").string() + "\n" + (dir / "missing.ttf").string() +
                             "\r\n\n" + fixturePath("fonts/DejaVuSansMono-Bold.ttf").string() + "\n";
    writeTextFile(dir / "fonts.txt", text);
    return dir / "fonts.txt";
}

void expectOutput(const std::filesystem::path& out)
{
    const auto lines = jsonLines(out / "sheets.jsonl");
    // Stops here if the count is wrong, since the checks below index three records directly.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["path"], fixturePath("fonts/DejaVuSans.ttf").string());
    EXPECT_EQ(lines[0]["rendered"], true);
    EXPECT_EQ(lines[0]["hasLatinLetters"], true);
    EXPECT_EQ(lines[0]["monospaceByAdvance"], false);
    EXPECT_EQ(lines[0]["propertiesOk"], true);
    EXPECT_TRUE(lines[0].contains("categoryGuess"));
    EXPECT_TRUE(lines[0].contains("categoryGuessConfidence"));
    // A font that cannot be opened still gets its record, which keeps later records in step with
    // the list.
    EXPECT_EQ(lines[1]["rendered"], false);
    EXPECT_EQ(lines[1]["propertiesOk"], false);
    EXPECT_EQ(lines[2]["monospaceByAdvance"], true);
    EXPECT_EQ(lines[2]["isFixedPitch"], true);
    // The rules' own decision travels with each sheet: the seed of its label.
    EXPECT_EQ(lines[0]["family"], "DejaVu Sans");
    EXPECT_EQ(lines[0]["rulesClass"], 1) << "\"sans\" in the family, no network";
    EXPECT_EQ(lines[0]["rulesSource"], 3);
    EXPECT_EQ(lines[1]["family"], "");
    EXPECT_EQ(lines[2]["family"], "DejaVu Sans Mono");
    EXPECT_EQ(lines[2]["rulesClass"], 5) << "monospace by name and advance";
    // 0.99 stored as a float and widened to double is about 0.99000001, hence the tolerance.
    EXPECT_NEAR(lines[2]["rulesConfidence"].get<double>(), 0.99, 1e-6);

    // Sheets are numbered from 1 while `lines` counts from 0, so lines[0] belongs to 1.pgm. The
    // missing font leaves a gap at 2, and the next one is 3.pgm, not 2.pgm.
    EXPECT_EQ(pgmPixels(out / "1.pgm"), sheetOf(fixturePath("fonts/DejaVuSans.ttf").string()));
    EXPECT_FALSE(std::filesystem::exists(out / "2.pgm")) << "no sheet for a font that did not render";
    EXPECT_EQ(pgmPixels(out / "3.pgm"), sheetOf(fixturePath("fonts/DejaVuSansMono-Bold.ttf").string()));
}

}  // namespace

TEST(ClassificationSheetsExport, WritesASheetAndALinePerFont)
{
    const auto dir = makeTempDir("sheets");
    const auto list = writeList(dir);
    std::ostringstream err;
    // Neither "out" nor "new" is created by the test, so the export has to make both levels.
    EXPECT_EQ(exportClassificationSheets(list.string(), (dir / "out" / "new").string(), err), 0) << err.str();
    expectOutput(dir / "out" / "new");

    EXPECT_EQ(exportClassificationSheets((dir / "no-list.txt").string(), (dir / "x").string(), err), 2);
    EXPECT_EQ(exportClassificationSheets(dir.string(), (dir / "x").string(), err), 2) << "a folder is no list";
    // A plain file at the output path keeps the folder from being created, which must give code 2
    // like an unusable list.
    writeTextFile(dir / "blocker", "a file where the folder should be");
    EXPECT_EQ(exportClassificationSheets(list.string(), (dir / "blocker").string(), err), 2);
}

TEST(ClassificationSheetsExport, RunsAsTheProgramsModeWithoutADisplay)
{
    const auto dir = makeTempDir("sheets-mode");
    const auto list = writeList(dir);
    // Returns the exit code, or -1 when the program does not start or finish in time and -2 when
    // it crashes. The negative values cannot be mistaken for the expected 0 or 2.
    const auto run = [](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Removed as well, so that a platform chosen by the test environment cannot hide a need
        // for a display.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(QString::fromLocal8Bit(KERNOVA_PROGRAM), args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            // Waits after the kill so that the QProcess is not destroyed while its child is still
            // running.
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    };
    const QString out = QString::fromStdString((dir / "out").string());
    EXPECT_EQ(run({QStringLiteral("--classification-sheets"), QString::fromStdString(list.string()), out}), 0);
    expectOutput(dir / "out");
    EXPECT_EQ(run({QStringLiteral("--classification-sheets"), QString::fromStdString((dir / "none.txt").string()), out}), 2);
    // Missing arguments must end with code 2 rather than start the normal program, which would run
    // into the timeout and give -1.
    EXPECT_EQ(run({QStringLiteral("--classification-sheets")}), 2);
}
