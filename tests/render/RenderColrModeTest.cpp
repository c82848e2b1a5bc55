/*
 * Checks colour specimen drawing by KERNOVA_PROGRAM, run as a child process. Some tests start it
 * directly with --render-colr and judge its exit code and the PNG it writes. Others call
 * renderColorSpecimen or renderSpecimenImage in this process, and first hand the program's path to
 * setColorRendererProgram. The pictures are judged by size, ink and pixel colours, not against
 * stored images.
 */
#include "platform/DataPaths.h"
#include "render/ColorSpecimen.h"
#include "render/SpecimenProbes.h"
#include "render/SpecimenRenderer.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/TestSpecimenEngines.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using Kernova::Test::testSpecimenEngines;

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// Gives the child's exit code, or a negative number that no test expects: -1 when it did not start
// or ran past 30 seconds, -2 when it crashed.
int runProgram(const QStringList& args)
{
    QProcess p;
    p.start(QString::fromLocal8Bit(KERNOVA_PROGRAM), args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

}  // namespace

TEST(RenderColrMode, WritesThePngAndReportsFailuresByExitCode)
{
    const auto dir = makeTempDir("colr");
    // The test makes neither "out" nor "n", so success here also needs the program to create
    // missing parent folders.
    const QString out = QString::fromStdString((dir / "out" / "n" / "x.png").string());
    // No text and a height of 0 are passed, yet the picture must be 72 high, at least 80 wide and
    // inked: the program falls back on defaults.
    EXPECT_EQ(runProgram({QStringLiteral("--render-colr"), fixture("fonts/DejaVuSans.ttf"), out, QString(),
                          QStringLiteral("0")}),
              0);
    const QImage image(out);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.height(), 72);
    EXPECT_GE(image.width(), 80);
    EXPECT_FALSE(isBlankSpecimenImage(image, 37));

    // Both failing runs name this output, so one check at the end covers them. A path that does
    // not exist gives 1, a file that exists but is no font gives 2.
    const QString other = QString::fromStdString((dir / "y.png").string());
    const QString notAFont = fixture("README.md");
    EXPECT_EQ(runProgram({QStringLiteral("--render-colr"), QStringLiteral("/no/such.ttf"), other, QStringLiteral("A"),
                          QStringLiteral("72")}),
              1);
    EXPECT_EQ(runProgram({QStringLiteral("--render-colr"), notAFont, other, QStringLiteral("A"), QStringLiteral("72")}),
              2);
    EXPECT_FALSE(QFileInfo::exists(other));
}

TEST(RenderColrMode, ColourSpecimensComeFromTheChildAndAreCached)
{
    setColorRendererProgram(QString::fromLocal8Bit(KERNOVA_PROGRAM));
    const QString font = fixture("generated/colr-cpal.ttf");
    const QImage image = renderColorSpecimen(testSpecimenEngines().skia, font, QStringLiteral("AAA"), 0, {}, 0, 0, QColor(0, 0, 0));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.height(), 72);
    const QDir cache(QString::fromStdString((Platform::defaultDataDirectory() / "Specimens" / "color").string()));
    // The count is exact: a second cache entry for this font, whatever follows the underscore in
    // its name, would fail the test.
    const QStringList files = cache.entryList({QStringLiteral("colr-cpal_*.png")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(cache.entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty()) << "no temporary file is left";
    // The child failing (a missing font) gives a null image.
    EXPECT_TRUE(renderColorSpecimen(testSpecimenEngines().skia, QStringLiteral("/no/such.ttf"), QStringLiteral("A"), 72, {}, 0, 0, QColor()).isNull());
}

// A colour face after the first of its collection is named by its face key
// and drawn from that face, in colour; the file's plain first face is not.
TEST(RenderColrMode, ALaterFaceOfACollectionIsDrawnInColour)
{
    setColorRendererProgram(QString::fromLocal8Bit(KERNOVA_PROGRAM));
    const QString file = fixture("generated/colour-second-face.ttc");
    struct Case {
        const char* name;
        QString key;
        bool colour;
    };
    // Faces count from 0, so #1 is the second face, and the bare path stands for the first.
    const Case cases[] = {
        {"the colour face", file + QStringLiteral("#1"), true},
        {"the plain first face", file, false},
    };
    for (const Case& c : cases) {
        const QImage image = renderColorSpecimen(testSpecimenEngines().skia, c.key, QStringLiteral("ABC"), 72, {}, 0, 0, QColor(0, 0, 0));
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_FALSE(isBlankSpecimenImage(image, 3)) << c.name;
        EXPECT_EQ(showsColour(image), c.colour) << c.name;
    }
    const auto dir = makeTempDir("colr-second-face");
    const QString out = QString::fromStdString((dir / "face.png").string());
    EXPECT_EQ(runProgram({QStringLiteral("--render-colr"), file + QStringLiteral("#1"), out, QStringLiteral("ABC"),
                          QStringLiteral("72")}),
              0);
    EXPECT_TRUE(showsColour(QImage(out)));
    // The file exists, so this is the 2 of an unusable font and not the 1 of a missing file.
    EXPECT_EQ(runProgram({QStringLiteral("--render-colr"), file + QStringLiteral("#7"), out, QStringLiteral("ABC"),
                          QStringLiteral("72")}),
              2)
        << "a face the file does not hold";
}

TEST(RenderColrMode, EntryDrawsColourFontsInColourThroughTheChild)
{
    setColorRendererProgram(QString::fromLocal8Bit(KERNOVA_PROGRAM));
    struct Case {
        const char* file;
        QString text;
        QRgb first, second;
    };
    const Case cases[] = {
        {"generated/colr-v0-halves.ttf", QStringLiteral("A"), qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"generated/colrv1-gradient.ttf", QStringLiteral("A"), qRgb(230, 10, 20), qRgb(20, 10, 230)},
    };
    for (const Case& c : cases) {
        const QImage image = renderSpecimenImage(testSpecimenEngines(), fixture(c.file), c.text, 72, false, {}, 0, 0, QColor(0, 0, 0), 1.35f,
                                                 0, false, QColor(), false);
        ASSERT_FALSE(image.isNull()) << c.file;
        // The text colour passed is black, so both colours must come from the font. With a
        // tolerance of 30, a wanted red of 230 accepts 200 to 255. A glyph in one flat colour
        // fails one of the two counts.
        EXPECT_GT(countPixels(image, near(c.first, 30)), 20) << c.file;
        EXPECT_GT(countPixels(image, near(c.second, 30)), 20) << c.file;
    }
}

TEST(RenderColrMode, AnEmojiWithASkinToneModifierIsOneGlyph)
{
    // The colour mode shapes as the provider does: the modifier joins the
    // emoji in one glyph instead of following it as a swatch.
    const auto dir = makeTempDir("colr-emoji");
    // Columns from the first inked one to the last, both included. A picture without ink gives -1
    // - (-1) + 1 = 1, which the check on `plain` below catches.
    const auto inkWidth = [&](const QString& text, const char* name) {
        const QString out = QString::fromStdString((dir / name).string());
        EXPECT_EQ(runProgram({QStringLiteral("--render-colr"), kEmojiFont, out, text, QStringLiteral("96")}), 0);
        const QImage image = QImage(out).convertToFormat(QImage::Format_ARGB32);
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(x, y)) > 40) {
                    // Columns run left to right, so `left` keeps the first inked one while `right`
                    // moves on to the latest. One pixel settles a column.
                    left = left < 0 ? x : left;
                    right = x;
                    break;
                }
        return right - left + 1;
    };
    const int plain = inkWidth(QString::fromUcs4(U"\U0001F44D"), "plain.png");
    const int modified = inkWidth(QString::fromUcs4(U"\U0001F44D\U0001F3FD"), "modified.png");
    ASSERT_GT(plain, 20);
    // The allowance is a tenth, rounded down: for a plain width of 90 the modified one may be 81
    // to 99. A swatch beside the emoji would add far more.
    EXPECT_NEAR(modified, plain, plain / 10);
}
