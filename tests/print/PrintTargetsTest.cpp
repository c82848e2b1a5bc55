// Loading targets: single fonts, families, glyphs, collections and
// selections, the scope switch and the per-page swap of multi-font jobs.
#include "print/SpecimenPrintController.h"
#include "tests/print/FakePrintCatalog.h"
#include "tests/print/RecordingPaintDevice.h"
#include "tests/render/TestSpecimenEngines.h"
#include "tests/support/TestEnvironment.h"

#include <QPainter>
#include <QRawFont>
#include <QSignalSpy>

#include <gtest/gtest.h>

using Kernova::Test::testSpecimenEngines;

using namespace Kernova;
namespace kt = Kernova::Test;

namespace {

QString fixture(const char* relative) { return QString::fromStdString(kt::fixturePath(relative).string()); }

// Every row points at DejaVu Sans, which has no colour tables, so the flags can only come from
// what the catalogue row says: family, format, category and script.
TEST(PrintTargets, ClassifiesTheOpenedFont)
{
    struct Case {
        const char* name;
        QVariantMap extra;
        const char* family;
        const char* format;
        bool colour;
        bool emoji;
        bool symbol;
    };
    // The flags are not exclusive. An emoji font counts as a colour font too but not as a symbol
    // font, while the OTF-COLOR format makes a font colour without making it emoji.
    const Case cases[] = {
        {"plain", {}, "DejaVu Sans", "TTF", false, false, false},
        {"category Symbols", {{QStringLiteral("category"), QStringLiteral("symbols")}}, "Dings", "TTF", false, false,
         true},
        {"family ending in Emoji", {}, "Noto Color Emoji", "TTF", true, true, false},
        // The card calls it an emoji font, so the sheet shows its emoji.
        {"emoji family without the word", {}, "JoyPixels", "TTF", true, true, false},
        {"category Emoji", {{QStringLiteral("category"), QStringLiteral("Emoji")}}, "Pictos", "TTF", true, true, false},
        {"format OTF-COLOR", {}, "Chroma", "OTF-COLOR", true, false, false},
        {"script symbol", {{QStringLiteral("primaryScript"), QStringLiteral("symbol")}}, "Plain", "TTF", false, false,
         true},
        {"Wingdings in the name", {}, "Wingdings 3", "TTF", false, false, true},
    };
    for (const Case& c : cases) {
        kt::FakePrintCatalog catalog;
        QVariantMap row = kt::fontRow(QString::fromLatin1(c.family), fixture("fonts/DejaVuSans.ttf"),
                                        QString::fromLatin1(c.format));
        // Inserting a map overwrites keys that the row already has, so a case can replace a
        // default category or script.
        row.insert(c.extra);
        catalog.rows << row;
        SpecimenPrintController ctrl{testSpecimenEngines()};
        ctrl.setCatalog(&catalog);
        ctrl.openForFont(0);
        EXPECT_EQ(ctrl.job().isColor, c.colour) << c.name;
        EXPECT_EQ(ctrl.job().isEmojiFont, c.emoji) << c.name;
        EXPECT_EQ(ctrl.job().isSymbolFont, c.symbol) << c.name;
    }
}

// Noto Color Emoji with the catalogue's generic symbol sample (arrows and
// circled digits it does not map) and its first glyphs, the first two of
// them characters it lacks; and DejaVu Sans.
struct SampleRig {
    kt::FakePrintCatalog catalog;
    SpecimenPrintController ctrl{testSpecimenEngines()};
    const QString emojiPath = QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
    SampleRig()
    {
        QVariantMap emoji = kt::fontRow(QStringLiteral("Noto Color Emoji"), emojiPath);
        emoji.insert(QStringLiteral("nativeSampleText"), QStringLiteral("← ↑ → ↓ ↔ ↕ ↖ ↗ ↘ ↙ ① ② ③"));
        catalog.rows << emoji << kt::fontRow(QStringLiteral("DejaVu Sans"), fixture("fonts/DejaVuSans.ttf"));
        // The two characters the font lacks come first, so taking the first glyphs without
        // checking the character map would put them into the sample.
        QVariantList glyphs = {QVariantMap{{QStringLiteral("char"), QStringLiteral("①")}},
                               QVariantMap{{QStringLiteral("char"), QStringLiteral("←")}}};
        // Twenty emoji, U+1F600 to U+1F613, are more than the twelve a sample takes. Each needs
        // two UTF-16 units, hence the conversion from UCS-4.
        for (char32_t c = 0x1F600; c < 0x1F600 + 20; ++c)
            glyphs << QVariantMap{{QStringLiteral("char"), QString::fromUcs4(&c, 1)}};
        catalog.glyphsByRow[0] = glyphs;
        ctrl.setCatalog(&catalog);
    }
};

// The controller has to remember whether the sample was set by a font or chosen by the user. An
// automatic one is replaced when another font opens; a chosen one stays until the field is
// emptied. The steps share one controller, so their order matters.
TEST(PrintTargets, AnAutomaticSampleBelongsToItsFontAndAChosenOneCarriesOver)
{
    const QString stock = QStringLiteral("Sphinx of black quartz, judge my vow.");
    SampleRig rig;
    QSignalSpy sampleSpy(&rig.ctrl, &SpecimenPrintController::previewTextChanged);
    rig.ctrl.openForFont(0);
    EXPECT_EQ(sampleSpy.count(), 1);
    // Only characters the emoji font's character map holds: its first twelve emoji.
    const QRawFont face(rig.emojiPath, 16);
    ASSERT_TRUE(face.isValid());
    const QStringList chars = rig.ctrl.previewText().split(QLatin1Char(' '));
    EXPECT_EQ(chars.size(), 12);
    // Converting to UCS-4 joins the surrogate pair into one code point; the first QChar alone
    // would be half a character.
    for (const QString& c : chars)
        EXPECT_TRUE(face.supportsCharacter(c.toUcs4().value(0))) << c.toStdString();
    EXPECT_EQ(chars.first(), QString::fromUcs4(U"\U0001F600", 1));

    // The next font has its own sample again, in every scope.
    rig.ctrl.openForFont(1);
    EXPECT_EQ(rig.ctrl.previewText(), stock);
    // Goes back to the emoji font first, as do the later steps. Otherwise the stock text would
    // still be there from the step before and the check would prove nothing.
    rig.ctrl.openForFont(0);
    rig.ctrl.openForFamily(1);
    EXPECT_EQ(rig.ctrl.previewText(), stock);
    rig.ctrl.openForFont(0);
    rig.ctrl.openForGlyphs(1);
    EXPECT_EQ(rig.ctrl.previewText(), stock);
    // A list of fonts starts from the stock text; each card then shows its own.
    rig.ctrl.openForFont(0);
    rig.catalog.selected = {0, 1};
    rig.ctrl.openForSelectedFonts();
    EXPECT_EQ(rig.ctrl.previewText(), stock);
    rig.catalog.selected.clear();

    // A sample the user typed or picked survives both fonts.
    rig.ctrl.setPreviewText(QStringLiteral("Hello"));
    rig.ctrl.openForFont(0);
    EXPECT_EQ(rig.ctrl.previewText(), QStringLiteral("Hello"));
    rig.ctrl.openForFont(1);
    EXPECT_EQ(rig.ctrl.previewText(), QStringLiteral("Hello"));
    // Emptying the field gives the font its own sample back.
    rig.ctrl.setPreviewText(QString());
    EXPECT_EQ(rig.ctrl.previewText(), stock);
    // Leaving the field without a change chooses nothing.
    rig.ctrl.setPreviewText(stock);
    // Setting the text that is already shown must not count as a choice. If it did, the emoji font
    // would now show the stock sentence; twelve pieces show that it picked its own sample.
    rig.ctrl.openForFont(0);
    EXPECT_EQ(rig.ctrl.previewText().split(QLatin1Char(' ')).size(), 12);
}

// Row 0 is opened but row 1 is selected: switching to scope 3 takes the selection, not the opened
// font. A catalogue of one font gets the featured page in place of cards.
TEST(PrintTargets, OneSelectedRowInTheCatalogueScopePrintsItsFeaturedPage)
{
    SampleRig rig;
    rig.catalog.selected = {1};
    rig.ctrl.openForFont(0);
    rig.ctrl.setPrintScope(3);
    ASSERT_EQ(rig.ctrl.targets().size(), 1);
    EXPECT_EQ(rig.ctrl.targets().first().toMap().value(QStringLiteral("family")).toString(), QStringLiteral("DejaVu Sans"));
    kt::RecordingPaintDevice device;
    {
        QPainter painter(&device);
        rig.ctrl.paintPage(painter, 1, 595.28, 841.89, 51, false);
    }
    EXPECT_TRUE(device.engine.strings().contains(QStringLiteral("Featured Typeface Specimen · Standard Character Set")));

    // With no selection the catalogue is the first rows shown.
    rig.catalog.selected.clear();
    rig.ctrl.openForFont(0);
    rig.ctrl.setPrintScope(3);
    EXPECT_EQ(rig.ctrl.targets().size(), 2);
}

// Each style carries its own file path, different from the row's, so the test can tell which of
// the two the job took.
TEST(PrintTargets, StylesOfAFamily)
{
    kt::FakePrintCatalog catalog;
    QVariantMap row = kt::fontRow(QStringLiteral("Cantarell"), fixture("fonts/Cantarell-Regular.otf"));
    QVariantList styles;
    for (const char* s : {"Thin", "Light", "Regular", "Bold", "ExtraBold"})
        styles << QVariantMap{{QStringLiteral("styleName"), QString::fromLatin1(s)},
                              {QStringLiteral("filePath"), QStringLiteral("/fonts/Cantarell-%1.otf").arg(s)}};
    row.insert(QStringLiteral("styles"), styles);
    catalog.rows << row << kt::fontRow(QStringLiteral("Lonely"), fixture("fonts/DejaVuSans.ttf"));
    SpecimenPrintController ctrl{testSpecimenEngines()};
    ctrl.setCatalog(&catalog);

    // The style index counts from 0, so 2 is "Regular". The style's path replaces the row's, and
    // the job still counts as one item although the family has five styles.
    ctrl.openForFont(0, 2);
    EXPECT_EQ(ctrl.job().styleName, QStringLiteral("Regular"));
    EXPECT_EQ(ctrl.job().filePath, QStringLiteral("/fonts/Cantarell-Regular.otf"));
    EXPECT_EQ(ctrl.styles().size(), 5);
    EXPECT_EQ(ctrl.totalItemCount(), 1);

    // The single style made up for this row takes the job's file path and the name "Book". The job
    // itself is for the whole family, so its own style name stays empty.
    ctrl.openForFamily(1);  // no style list: one synthesised
    ASSERT_EQ(ctrl.styles().size(), 1);
    const QVariantMap synthesised = ctrl.styles().first().toMap();
    EXPECT_EQ(synthesised.value(QStringLiteral("styleName")).toString(), QStringLiteral("Book"));
    EXPECT_EQ(synthesised.value(QStringLiteral("filePath")).toString(), ctrl.job().filePath);
    EXPECT_EQ(synthesised.size(), 4);
    EXPECT_TRUE(ctrl.job().styleName.isEmpty());
}

TEST(PrintTargets, CollectionsAndSelections)
{
    kt::FakePrintCatalog catalog;
    // 75 rows, more than the 60 that scope 3 takes when nothing is selected.
    for (int i = 0; i < 75; ++i)
        catalog.rows << kt::fontRow(QStringLiteral("Font %1").arg(i), QString());
    catalog.collections[QStringLiteral("c1")] = {QStringLiteral("Display Faces"),
                                                 {QStringLiteral("/f/A.ttf"), QStringLiteral("/f/b.otf"),
                                                  QStringLiteral("/f/C.woff2")}};
    SpecimenPrintController ctrl{testSpecimenEngines()};
    ctrl.setCatalog(&catalog);

    // A collection holds only a title and file paths, so each target is made from its path:
    // "/f/b.otf" gives the family "b" and the format "OTF". The title becomes the job's family
    // name.
    ctrl.openForCollection(QStringLiteral("c1"));
    ASSERT_EQ(ctrl.targets().size(), 3);
    const QVariantMap b = ctrl.targets().at(1).toMap();
    EXPECT_EQ(b.value(QStringLiteral("family")).toString(), QStringLiteral("b"));
    EXPECT_EQ(b.value(QStringLiteral("format")).toString(), QStringLiteral("OTF"));
    EXPECT_EQ(b.size(), 3);
    EXPECT_EQ(ctrl.targets().at(2).toMap().value(QStringLiteral("format")).toString(), QStringLiteral("WOFF2"));
    EXPECT_EQ(ctrl.job().familyName, QStringLiteral("Display Faces"));
    EXPECT_EQ(ctrl.suggestedPdfFileName(), QStringLiteral("Kernova_3_Fonts_Catalog.pdf"));

    // An empty selection is a valid job: it has no targets but keeps a title and one page.
    ctrl.openForSelectedFonts();  // nothing selected
    EXPECT_TRUE(ctrl.targets().isEmpty());
    EXPECT_EQ(ctrl.job().familyName, QStringLiteral("Typeface Selection"));
    EXPECT_EQ(ctrl.pageCount(), 1);

    ctrl.openForFont(4);
    // The first 60 of the 75 rows at 6 a portrait page make 10 pages.
    ctrl.setPrintScope(3);  // nothing selected, no collection: the first 60 rows
    EXPECT_EQ(ctrl.targets().size(), 60);
    EXPECT_EQ(ctrl.pageCount(), 10);
    EXPECT_EQ(ctrl.totalItemCount(), 60);
}

// In scope 0 three selected fonts make three pages. Painting page 2 puts the second font into the
// job for that page, as its footer shows, and must put the earlier state back afterwards.
TEST(PrintTargets, EachPageOfASelectionDrawsItsOwnFont)
{
    kt::FakePrintCatalog catalog;
    catalog.rows << kt::fontRow(QStringLiteral("DejaVu Sans"), fixture("fonts/DejaVuSans.ttf"))
                 << kt::fontRow(QStringLiteral("Cantarell"), fixture("fonts/Cantarell-Regular.otf"), "OTF")
                 << kt::fontRow(QStringLiteral("DejaVu Sans Mono"), fixture("fonts/DejaVuSansMono-Bold.ttf"));
    catalog.selected = {0, 1, 2};
    SpecimenPrintController ctrl{testSpecimenEngines()};
    ctrl.setCatalog(&catalog);
    ctrl.openForSelectedFonts();
    ctrl.setPrintScope(0);
    ASSERT_EQ(ctrl.pageCount(), 3);
    // A copy taken before painting, to compare with the job once the page is done.
    const PrintJobState before = ctrl.job();

    kt::RecordingPaintDevice device;
    {
        QPainter painter(&device);
        ctrl.paintPage(painter, 2, 595.28, 841.89, 51, false);
    }
    const QStringList strings = device.engine.strings();
    EXPECT_TRUE(strings.contains(QStringLiteral("KERNOVA SPECIMEN · CANTARELL · OTF · 100 GLYPHS"))) << strings.join('|').toStdString();
    EXPECT_TRUE(strings.contains(QStringLiteral("PAGE 2 OF 3")));
    EXPECT_EQ(ctrl.job().familyName, before.familyName);
    EXPECT_EQ(ctrl.job().filePath, before.filePath);

    // Unlike painting a page, moving to it changes the target for good: the controller now names
    // the third font.
    ctrl.setCurrentPage(3);
    EXPECT_EQ(ctrl.targetFamily(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(ctrl.targetStyle(), QStringLiteral("Book"));
}

// The fallback runs from U+0021 to U+007E without the space, which is 126 - 33 + 1 = 94 glyphs.
// The hex text has four digits, in capitals.
TEST(PrintTargets, GlyphPagesFallBackToPrintableAscii)
{
    const QVariantList glyphs = SpecimenPrintController::fallbackGlyphs();
    ASSERT_EQ(glyphs.size(), 94);
    const QVariantMap first = glyphs.first().toMap();
    EXPECT_EQ(first.value(QStringLiteral("char")).toString(), QStringLiteral("!"));
    EXPECT_EQ(first.value(QStringLiteral("hex")).toString(), QStringLiteral("0021"));
    EXPECT_EQ(glyphs.last().toMap().value(QStringLiteral("hex")).toString(), QStringLiteral("007E"));

    // A glyph job over two files that the catalogue has no glyphs for.
    SpecimenPrintController ctrl{testSpecimenEngines()};
    // No catalogue is set here, so there is no glyph list to ask for and the page has to use the
    // fallback; the footer then counts its 94 glyphs.
    ctrl.openForTargets(2,
                        {kt::fontRow(QStringLiteral("A"), fixture("fonts/DejaVuSans.ttf")),
                         kt::fontRow(QStringLiteral("B"), fixture("fonts/DejaVuSans.ttf"))},
                        QStringLiteral("Two"));
    kt::RecordingPaintDevice device;
    {
        QPainter painter(&device);
        ctrl.paintPage(painter, 1, 595.28, 841.89, 51, false);
    }
    EXPECT_TRUE(device.engine.strings().contains(QStringLiteral("KERNOVA SPECIMEN · A · TTF · 94 GLYPHS")));
    // The fallback list belongs to the painted page only. Left in the controller, it would pass
    // for the job's own glyphs.
    EXPECT_TRUE(ctrl.glyphs().isEmpty());  // restored after the page
}

}  // namespace
