/*
 * Renders short texts through renderSpecimenImage and checks size, ink and null results, then
 * tests the helpers that decide how such a picture is made: the FreeType choice, the working text,
 * SVG sizing, colour cache names and the places to look for the Skia library. The rendering tests
 * share the engines from testSpecimenEngines(). One test also shares a folder on disk with
 * renderColorSpecimen: it stores a picture there under the name from colorSpecimenCacheFile and
 * checks whether the renderer hands it back.
 */
#include "platform/DataPaths.h"
#include "render/ColorSpecimen.h"
#include "render/SkiaEngine.h"
#include "render/SpecimenProbes.h"
#include "render/SpecimenRenderer.h"
#include "render/SpecimenRequest.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/TestSpecimenEngines.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using Kernova::Test::testSpecimenEngines;

using namespace Kernova;
using namespace Kernova::Test;

namespace {

QImage entry(const QString& font, const QString& text, int height, bool glyph = false)
{
    return renderSpecimenImage(testSpecimenEngines(), font, text, height, false, {}, 0, 0, QColor(0, 0, 0), 1.35f, 0, false, QColor(), glyph);
}

// The open is checked with EXPECT because the ASSERT macros need a function returning void. The
// QFile destructor flushes and closes the file on return, so a caller can read it by path straight
// away.
QString writeFile(const std::filesystem::path& dir, const std::string& name, const QByteArray& bytes)
{
    const QString path = QString::fromStdString((dir / name).string());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

}  // namespace

TEST(SpecimenEntry, DejaVuHelloAndGlyphCell)
{
    // Height 0 stands for the default of 72 pixels, and the width has to lie in the range 80 to
    // 3200 that the SVG test below also meets.
    const QImage line = entry(fixture("fonts/DejaVuSans.ttf"), QStringLiteral("Hello"), 0);
    EXPECT_EQ(line.height(), 72);
    EXPECT_TRUE(line.width() >= 80 && line.width() <= 3200);
    EXPECT_FALSE(isBlankSpecimenImage(line, 5));
    EXPECT_EQ(entry(fixture("fonts/DejaVuSans.ttf"), QStringLiteral("g"), 0, true).size(), QSize(72, 72));
    EXPECT_TRUE(entry(QString(), QStringLiteral("A"), 72).isNull());
    EXPECT_TRUE(entry(QStringLiteral("/no/such/font.ttf"), QStringLiteral("A"), 72).isNull());
}

TEST(SpecimenEntry, FreeTypeFirstDecision)
{
    const auto dir = makeTempDir("first");
    const QString ttf = fixture("fonts/DejaVuSans.ttf");
    // The length 4 is needed because the signature contains zero bytes, at which a plain literal
    // would end. These bytes are the TrueType signature, so only the upper-case extension can lead
    // to FreeType here.
    const QString upperOtf = writeFile(dir, "Plain.OTF", QByteArray("\x00\x01\x00\x00", 4) + QByteArray(2000, '\0'));
    const QString cff = writeFile(dir, "cff.ttf", QByteArray("OTTO") + QByteArray(2000, '\0'));
    const QString tiny = writeFile(dir, "tiny.ttf", QByteArray("OT"));
    struct Case {
        const char* name;
        QString path;
        QVariantMap axes;
        QString text;
        bool forced;
        bool expected;
    };
    // The first row is the baseline that gives false; a row expecting true brings in one reason
    // for FreeType, so a failure names the rule that broke.
    const Case cases[] = {
        {"Latin TrueType", ttf, {}, QStringLiteral("Hello"), false, false},
        {"Cyrillic text", ttf, {}, QStringLiteral("Привет"), false, true},
        {"axis setting", ttf, {{QStringLiteral("wght"), 700}}, QStringLiteral("Hello"), false, true},
        {"forced", ttf, {}, QStringLiteral("Hello"), true, true},
        {"upper-case OTF name", upperOtf, {}, QStringLiteral("Hello"), false, true},
        {"CFF signature", cff, {}, QStringLiteral("Hello"), false, true},
        {"custom axes", fixture("generated/grad-axis.ttf"), {}, QStringLiteral("Hello"), false, true},
        {"short file", tiny, {}, QStringLiteral("Hello"), false, false},
        {"empty path", QString(), {}, QStringLiteral("Hello"), false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shouldUseFreeTypeFirst(c.path, c.axes, c.text, 0, c.forced), c.expected) << c.name;
}

TEST(SpecimenEntry, DottedCircleBeforeALeadingMarkInGlyphMode)
{
    const QString acute(QChar(0x0301));
    const QString circle(QChar(0x25CC));
    EXPECT_EQ(specimenWorkingText(acute, true), circle + acute);
    EXPECT_EQ(specimenWorkingText(circle + acute, true), circle + acute);
    EXPECT_EQ(specimenWorkingText(QStringLiteral("a"), true), QStringLiteral("a"));
    EXPECT_EQ(specimenWorkingText(acute, false), acute);
    // This combining mark lies above U+FFFF and takes two UTF-16 units, so the check has to read a
    // whole code point; the first QChar alone is just a surrogate.
    EXPECT_EQ(specimenWorkingText(QString::fromUcs4(U"\U0001CF00"), true).at(0), QChar(0x25CC));
}

TEST(SpecimenEntry, SvgDocumentsAreSizedByTheirAspectRatio)
{
    const auto svg = [](int w, int h) {
        return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\"><rect width=\"%1\" "
                              "height=\"%2\" fill=\"#00f\"/></svg>")
            .arg(w)
            .arg(h)
            .toUtf8();
    };
    // Width is height times aspect ratio, held between 80 and 3200: 400 * 1000 / 100 would be 4000
    // and is cut, while 72 * 1 / 100 is below one pixel and is raised to 80. The third document,
    // at 72 * 200 / 100 = 144, is left alone.
    EXPECT_EQ(renderSvgDocument(svg(1000, 100), 400).size(), QSize(3200, 400)) << "cut at the right edge";
    EXPECT_EQ(renderSvgDocument(svg(1, 100), 72).width(), 80);
    EXPECT_EQ(renderSvgDocument(svg(200, 100), 72).width(), 144);
    EXPECT_TRUE(renderSvgDocument("not svg", 72).isNull());
}

TEST(ColourSpecimenCache, KeyCoversSizeTextWrapAndAxesButNotColour)
{
    const QString f = QStringLiteral("/fonts/Nabla-Regular.ttf");
    const QString base = colorSpecimenCacheFile(QStringLiteral("/c"), f, QStringLiteral("Abc"), 72, 0, {});
    EXPECT_TRUE(base.startsWith(QLatin1String("/c/Nabla-Regular_")));
    EXPECT_TRUE(base.endsWith(QLatin1String(".png")));
    EXPECT_EQ(base.size(), QStringLiteral("/c/Nabla-Regular_").size() + 32 + 4);
    // Each entry changes one input of the base call, the last just the letter case of the font's
    // path. Colour can't be varied here, as the function takes none.
    const QString others[] = {
        colorSpecimenCacheFile(QStringLiteral("/c"), f, QStringLiteral("Abc"), 48, 0, {}),
        colorSpecimenCacheFile(QStringLiteral("/c"), f, QStringLiteral("Abd"), 72, 0, {}),
        colorSpecimenCacheFile(QStringLiteral("/c"), f, QStringLiteral("Abc"), 72, 300, {}),
        colorSpecimenCacheFile(QStringLiteral("/c"), f, QStringLiteral("Abc"), 72, 0, {{QStringLiteral("wght"), 700}}),
        colorSpecimenCacheFile(QStringLiteral("/c"), QStringLiteral("/fonts/nabla-regular.ttf"), QStringLiteral("Abc"),
                               72, 0, {}),
    };
    for (const QString& other : others)
        EXPECT_NE(other, base);
}

TEST(ColourSpecimenCache, ChildArgumentsAreAListWithOptionalAxes)
{
    const QString tricky = QStringLiteral("it's \"quoted\"; $(rm -rf x) `y`");
    QStringList args = renderColrArguments(QStringLiteral("/f a/x.ttf"), QStringLiteral("/o/p.png"), tricky, 72, {});
    EXPECT_EQ(args, (QStringList{QStringLiteral("--render-colr"), QStringLiteral("/f a/x.ttf"),
                                 QStringLiteral("/o/p.png"), tricky, QStringLiteral("72")}));
    args = renderColrArguments(QStringLiteral("/x.ttf"), QStringLiteral("/p.png"), QStringLiteral("A"), 72,
                               {{QStringLiteral("wght"), 700}});
    // The sixth argument exists only when axes are set; the call above with empty axes gave five.
    ASSERT_EQ(args.size(), 6);
    EXPECT_EQ(args.last(), QStringLiteral("wght=700"));
    // wdth is written before wght although it was listed second: the output follows the axis tags,
    // not the order of entry.
    EXPECT_EQ(variationString({{QStringLiteral("wght"), 700}, {QStringLiteral("wdth"), 87.5}}),
              QStringLiteral("wdth=87.5,wght=700"));
}

TEST(ColourSpecimenCache, StaleMonochromeFilesOfKnownColourFontsAreIgnored)
{
    QImage grey(200, 72, QImage::Format_ARGB32);
    grey.fill(qRgba(90, 90, 90, 255));
    EXPECT_FALSE(showsColour(grey));
    QImage coloured = grey;
    coloured.fill(qRgba(200, 30, 30, 255));
    EXPECT_TRUE(showsColour(coloured));
}

TEST(SkiaBinding, OnlyAbsolutePathsInsideTheProgramFolder)
{
    SkiaEngine skia;
    EXPECT_FALSE(skia.isAvailable());
    EXPECT_FALSE(skia.isAvailable()) << "asked once, answered the same";
    // The library is looked for beside the program, in Build below it, and in Build next to the
    // program's folder, in that order. A relative or empty folder yields no candidate at all.
    const QStringList paths = SkiaEngine::candidatePaths(QStringLiteral("/opt/kernova/bin"));
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/opt/kernova/bin/libKernovaSkia.so"),
                                  QStringLiteral("/opt/kernova/bin/Build/libKernovaSkia.so"),
                                  QStringLiteral("/opt/kernova/Build/libKernovaSkia.so")}));
    EXPECT_TRUE(SkiaEngine::candidatePaths(QStringLiteral("bin")).isEmpty());
    EXPECT_TRUE(SkiaEngine::candidatePaths(QString()).isEmpty());
}

TEST(ColourSpecimenCache, CachedFilesAreReusedUnlessAKnownColourFontShowsNoColour)
{
    // The child renderer of this test binary always fails, so whatever comes
    // back was read from the cache.
    const auto dir = makeTempDir("cached");
    // renderColorSpecimen isn't told a folder, so this path has to be the one it works out itself,
    // or the prepared picture would not be found.
    const QString cacheFolder =
        QString::fromStdString((Platform::defaultDataDirectory() / "Specimens" / "color").string());
    QImage grey(300, 72, QImage::Format_ARGB32);
    grey.fill(qRgba(60, 60, 60, 255));
    QImage red = grey;
    red.fill(qRgba(220, 20, 20, 255));
    struct Case {
        const char* file;
        const QImage& cached;
        bool returned;
    };
    // All three fonts are copies of the same file, so only the file name and the cached picture
    // differ: grey is accepted for Plain but refused for Foldit, which needs the red one.
    const Case cases[] = {
        {"Plain-Regular.ttf", grey, true},
        {"Foldit-Regular.ttf", grey, false},
        {"Foldit-Bold.ttf", red, true},
    };
    for (const Case& c : cases) {
        const QString font = QString::fromStdString((dir / c.file).string());
        ASSERT_TRUE(QFile::copy(fixture("generated/colr-cpal.ttf"), font));
        QDir().mkpath(cacheFolder);
        // The name has to match the one the renderer computes. It is built for height 72 while the
        // call below passes 0, which stands for that default; the blue text colour has no part in
        // it.
        const QString png = colorSpecimenCacheFile(cacheFolder, font, QStringLiteral("Abc def ghi"), 72, 0, {});
        ASSERT_TRUE(c.cached.save(png));
        const QImage image = renderColorSpecimen(testSpecimenEngines().skia, font, QStringLiteral("Abc def ghi"), 0, {}, 0, 0, QColor(0, 0, 255));
        EXPECT_EQ(!image.isNull(), c.returned) << c.file;
    }
}

TEST(SpecimenEntry, EachFaceOfACollectionDrawsItsOwnGlyphs)
{
    // A card of a collection's later face asks for "<file>#N": the file is
    // there, and the face itself is drawn (face 5, Noto Sans Mono CJK JP,
    // sets Latin letters on one width; face 0 does not).
    const QString file = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    if (!QFileInfo(file).isFile())
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    const QString text = QStringLiteral("Sphinx of black quartz");
    const QImage first = entry(file, text, 64);
    const QImage hongKong = entry(file + QStringLiteral("#4"), text, 64);
    const QImage mono = entry(file + QStringLiteral("#5"), text, 64);
    for (const QImage* image : {&first, &hongKong, &mono}) {
        ASSERT_FALSE(image->isNull());
        EXPECT_FALSE(isBlankSpecimenImage(*image, 5));
    }
    EXPECT_NE(first.width(), mono.width()) << "face 5 is drawn, not face 0";
    EXPECT_TRUE(entry(file + QStringLiteral("#99"), text, 64).isNull()) << "a face the file lacks draws nothing";
    // The provider stamps its cached pictures of a face with its file's.
    const std::optional<FileStamp> stamp = specimenFileStamp(file + QStringLiteral("#4"));
    ASSERT_TRUE(stamp.has_value());
    // The size is that of the whole file, so the "#4" has to be taken off before the file is
    // looked up.
    EXPECT_EQ(stamp->size, QFileInfo(file).size());
}
