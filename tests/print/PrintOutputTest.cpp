// The output routes, checked on the files they write with poppler's tools
// (pdfinfo, pdffonts, pdftotext, pdftoppm).
#include "print/PrintGeometry.h"
#include "print/PrintPreviewImageProvider.h"
#include "print/SpecimenPrintController.h"
#include "tests/print/FakePrintCatalog.h"
#include "tests/render/TestSpecimenEngines.h"
#include "tests/support/TestEnvironment.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using Kernova::Test::testSpecimenEngines;

using namespace Kernova;
namespace kt = Kernova::Test;

namespace {

// Sends whole jobs through PDF export, printing and the clipboard and judges the result from
// outside: command-line tools read the written PDF back as page count, font list, text or pixels.
// A test opens a job on the rig's catalog, sets scope, paper or axes, exports into the rig's own
// folder and searches the tools' output. Signal spies are attached before the calls they watch, or
// the signals would be missed.
QString outFixture(const char* relative) { return QString::fromStdString(kt::fixturePath(relative).string()); }

// Gives -1 when the output has no Pages line, so a failed command can't pass for a real page
// count.
int pdfPages(const std::string& info)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromStdString(info));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

std::string run(const QString& command) { return kt::runCommand(command.toStdString()); }

// Keeps a path one argument on the command line; the path itself must hold no single quote.
QString quoted(const QString& path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

// Takes the place of the print dialog. It points the printer at a PDF file first and then gives
// the prepared answer, so an accepted job ends in a file that can be read back.
class AnsweringDialog : public PrintDialogRunner {
public:
    AnsweringDialog(bool accept, QString pdf) : m_accept(accept), m_pdf(std::move(pdf)) {}
    bool exec(QPrinter& printer) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_pdf);
        return m_accept;
    }

private:
    bool m_accept;
    QString m_pdf;
};

// Tests address the rows by index: 0 DejaVu Sans, 1 Cantarell, 2 the bold Mono face. A row that a
// test appends becomes index 3. The catalog is declared before the controller that is given its
// address, so it is destroyed later.
struct OutputRig {
    kt::FakePrintCatalog catalog;
    SpecimenPrintController ctrl{testSpecimenEngines()};
    QString dir = QString::fromStdString(kt::makeTempDir("pdf").string());

    OutputRig()
    {
        catalog.rows << kt::fontRow(QStringLiteral("DejaVu Sans"), outFixture("fonts/DejaVuSans.ttf"))
                     << kt::fontRow(QStringLiteral("Cantarell"), outFixture("fonts/Cantarell-Regular.otf"), "OTF")
                     << kt::fontRow(QStringLiteral("DejaVu Sans Mono"), outFixture("fonts/DejaVuSansMono-Bold.ttf"));
        ctrl.setCatalog(&catalog);
    }
};

TEST(PrintOutput, SheetToPdf)
{
    OutputRig rig;
    PrintPreviewImageProvider provider;
    rig.ctrl.setPreviewProvider(&provider);
    rig.ctrl.openForFont(0);
    const QString pdf = rig.dir + QStringLiteral("/sheet.pdf");
    QSignalSpy done(&rig.ctrl, &SpecimenPrintController::pdfExportCompleted);
    QSignalSpy busy(&rig.ctrl, &SpecimenPrintController::isBusyChanged);
    // The path goes in as a file URL, yet the signal must report the plain path.
    ASSERT_TRUE(rig.ctrl.exportToPdf(QStringLiteral("file://") + pdf));
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(1).toString(), pdf);
    EXPECT_FALSE(rig.ctrl.isBusy());
    // One change when the export starts and one when it ends.
    EXPECT_EQ(busy.count(), 2);

    const std::string info = run(QStringLiteral("pdfinfo ") + quoted(pdf));
    EXPECT_EQ(pdfPages(info), 1) << info;
    EXPECT_NE(info.find("pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("Kernova Typography Manager"), std::string::npos) << info;
    const std::string fonts = run(QStringLiteral("pdffonts ") + quoted(pdf));
    EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
    for (const QString& line : QString::fromStdString(fonts).split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("DejaVuSans"))) {
            EXPECT_TRUE(line.contains(QLatin1String(" yes "))) << line.toStdString();  // embedded
        }
    const std::string text = run(QStringLiteral("pdftotext ") + quoted(pdf) + QStringLiteral(" -"));
    EXPECT_NE(text.find("Sphinx of black quartz"), std::string::npos) << text;
    EXPECT_NE(text.find("PAGE 1 OF 1"), std::string::npos);

    // The PDF rendered at 150 dpi is close to the preview of the same page.
    run(QStringLiteral("pdftoppm -r 150 -png -singlefile ") + quoted(pdf) + QLatin1Char(' ')
        + quoted(rig.dir + QStringLiteral("/sheet")));
    // The -singlefile option makes pdftoppm write sheet.png without a page number. Both images are
    // brought to one pixel format so their values can be compared.
    const QImage rendered = QImage(rig.dir + QStringLiteral("/sheet.png")).convertToFormat(QImage::Format_RGB32);
    QSize size;
    const QImage preview = provider.requestImage(QStringLiteral("page_1"), &size, QSize()).convertToFormat(QImage::Format_RGB32);
    // The PDF's page box is whole points (595 x 842), so poppler's raster may
    // be a pixel taller; the shared area is compared.
    ASSERT_LE(std::abs(rendered.height() - preview.height()), 2);
    ASSERT_LE(std::abs(rendered.width() - preview.width()), 2);
    const int w = std::min(rendered.width(), preview.width());
    const int h = std::min(rendered.height(), preview.height());
    double diff = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            diff += std::abs(qGray(preview.pixel(x, y)) - qGray(rendered.pixel(x, y)));
    // The mean grey difference per pixel must stay below 4 on a scale of 0 to 255; on about 1240 x
    // 1754 pixels that allows a sum of some 8.7 million.
    EXPECT_LT(diff / (double(w) * h), 4.0);
}

TEST(PrintOutput, SelectionPagesInOrderAndFailures)
{
    OutputRig rig;
    rig.catalog.selected = {0, 1, 2};
    rig.ctrl.openForSelectedFonts();
    // Scope 0 gives each selected font a page of its own, hence three pages. Paper 1 turned to
    // landscape is Letter, 792 x 612 pt.
    rig.ctrl.setPrintScope(0);
    rig.ctrl.setOrientation(1);
    rig.ctrl.setPaperSize(1);
    const QString pdf = rig.dir + QStringLiteral("/three.pdf");
    ASSERT_TRUE(rig.ctrl.exportToPdf(pdf));
    const std::string info = run(QStringLiteral("pdfinfo ") + quoted(pdf));
    EXPECT_EQ(pdfPages(info), 3) << info;
    EXPECT_NE(info.find("792 x 612 pts"), std::string::npos) << info;
    const QString text = QString::fromStdString(run(QStringLiteral("pdftotext ") + quoted(pdf) + QStringLiteral(" -")));
    const auto a = text.indexOf(QLatin1String("PAGE 1 OF 3"));
    const auto b = text.indexOf(QLatin1String("PAGE 2 OF 3"));
    const auto c = text.indexOf(QLatin1String("PAGE 3 OF 3"));
    // indexOf gives -1 for a missing text, so a >= 0 with strictly rising positions proves that
    // all three footers are there, in page order.
    EXPECT_TRUE(a >= 0 && a < b && b < c) << text.toStdString();
    EXPECT_LT(text.indexOf(QLatin1String("CANTARELL")), text.indexOf(QLatin1String("DEJAVU SANS MONO")));
    EXPECT_NE(run(QStringLiteral("pdffonts ") + quoted(pdf)).find("Cantarell"), std::string::npos);

    QSignalSpy done(&rig.ctrl, &SpecimenPrintController::pdfExportCompleted);
    // No file can be created under this path. The export returns false, reports false through the
    // signal and leaves the busy state.
    EXPECT_FALSE(rig.ctrl.exportToPdf(QStringLiteral("/proc/no/such/dir/x.pdf")));
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_FALSE(rig.ctrl.isBusy());
    // Without a file name the export is refused with no signal, so the count stays at 1.
    EXPECT_FALSE(rig.ctrl.exportToPdf(QString()));
    EXPECT_EQ(done.count(), 1);
}

TEST(PrintOutput, PrinterThroughTheDialogSeam)
{
    OutputRig rig;
    rig.ctrl.openForFont(1);
    const QString pdf = rig.dir + QStringLiteral("/printed.pdf");
    QSignalSpy printed(&rig.ctrl, &SpecimenPrintController::printCompleted);

    // A cancelled dialog is not reported as a result: the call returns false, no completion signal
    // is sent and the controller is not left busy.
    rig.ctrl.setPrintDialogRunner(std::make_unique<AnsweringDialog>(false, pdf));
    EXPECT_FALSE(rig.ctrl.printToSystemPrinter());
    EXPECT_EQ(printed.count(), 0);
    EXPECT_FALSE(rig.ctrl.isBusy());

    rig.ctrl.setPrintDialogRunner(std::make_unique<AnsweringDialog>(true, pdf));
    EXPECT_TRUE(rig.ctrl.printToSystemPrinter());
    ASSERT_EQ(printed.count(), 1);
    EXPECT_EQ(printed.at(0).at(1).toString(), QStringLiteral("Sent to printer"));
    const std::string info = run(QStringLiteral("pdfinfo ") + quoted(pdf));
    EXPECT_EQ(pdfPages(info), 1) << info;
    EXPECT_NE(run(QStringLiteral("pdftotext ") + quoted(pdf) + QStringLiteral(" -")).find("PAGE 1 OF 1"),
              std::string::npos);
}

TEST(PrintOutput, VariableAxesReachThePdfAsOutlines)
{
    OutputRig rig;
    rig.catalog.rows << kt::fontRow(QStringLiteral("Kernova Weight Ring"), outFixture("generated/weight-ring.ttf"));
    // Row 3 is the font just appended. At its default axes the PDF lists the font by name.
    rig.ctrl.openForFont(3);
    const QString plain = rig.dir + QStringLiteral("/default-axes.pdf");
    ASSERT_TRUE(rig.ctrl.exportToPdf(plain));
    EXPECT_NE(run(QStringLiteral("pdffonts ") + quoted(plain)).find("WeightRing"), std::string::npos)
        << run(QStringLiteral("pdffonts ") + quoted(plain));

    rig.ctrl.setAxisQuery(QStringLiteral("wght=900"));
    const QString heavy = rig.dir + QStringLiteral("/heavy.pdf");
    ASSERT_TRUE(rig.ctrl.exportToPdf(heavy));
    // With an axis moved the sample is drawn as outlines: the font is no longer listed and the
    // sentence can't be extracted, so both searches must come up empty.
    EXPECT_EQ(run(QStringLiteral("pdffonts ") + quoted(heavy)).find("WeightRing"), std::string::npos);
    EXPECT_EQ(run(QStringLiteral("pdftotext ") + quoted(heavy) + QStringLiteral(" -")).find("Sphinx"), std::string::npos);
}

TEST(PrintOutput, ClipboardSheetAt300Dpi)
{
    OutputRig rig;
    rig.ctrl.openForFont(0);
    QSignalSpy copied(&rig.ctrl, &SpecimenPrintController::sheetCopied);
    ASSERT_TRUE(rig.ctrl.copySheetToClipboard());
    ASSERT_EQ(copied.count(), 1);
    EXPECT_TRUE(copied.at(0).at(0).toBool());
    // A4 at 300 dpi: 210 / 25.4 x 300 = 2480.3 and 297 / 25.4 x 300 = 3507.9, rounded to whole
    // pixels. The Letter and A3 sizes below test the function alone; only A4 goes through the
    // clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(2480, 3508));
    EXPECT_EQ(pagePixelSize(1, 0, 300), QSize(2550, 3300));
    EXPECT_EQ(pagePixelSize(2, 0, 300), QSize(3508, 4961));
}

}  // namespace

namespace {

TEST(PrintOutput, FamilyBookAndAtlasPdfs)
{
    const QString folder = QStringLiteral("/usr/share/fonts/opentype/cantarell/");
    // Only the Thin face is looked for, as a sign that the family is installed; without it the
    // test is skipped, not failed.
    if (!QFileInfo::exists(folder + QStringLiteral("Cantarell-Thin.otf")))
        GTEST_SKIP() << "fonts-cantarell is not installed (scripts/install-deps.sh)";
    OutputRig rig;
    QVariantList styles;
    // Each style names its own file, so the book has to draw with five faces, which the search
    // below finds by name in the PDF.
    for (const char* s : {"Thin", "Light", "Regular", "Bold", "ExtraBold"})
        styles << QVariantMap{{QStringLiteral("styleName"), QString::fromLatin1(s)},
                              {QStringLiteral("filePath"), folder + QStringLiteral("Cantarell-%1.otf").arg(s)}};
    QVariantMap cantarell = kt::fontRow(QStringLiteral("Cantarell"), folder + QStringLiteral("Cantarell-Regular.otf"), "OTF");
    cantarell.insert(QStringLiteral("styles"), styles);
    rig.catalog.rows << cantarell;
    rig.ctrl.openForFamily(3);
    rig.ctrl.setPreviewText(QStringLiteral("Hamburgefontsiv quick sample"));
    const QString book = rig.dir + QStringLiteral("/book.pdf");
    ASSERT_TRUE(rig.ctrl.exportToPdf(book));
    const std::string fonts = run(QStringLiteral("pdffonts ") + quoted(book));
    for (const char* face : {"Cantarell-Thin", "Cantarell-Light", "Cantarell-Regular", "Cantarell-Bold", "Cantarell-ExtraBold"})
        EXPECT_NE(fonts.find(face), std::string::npos) << face << "\n" << fonts;
    const QString text = QString::fromStdString(run(QStringLiteral("pdftotext ") + quoted(book) + QStringLiteral(" -")));
    EXPECT_EQ(text.count(QStringLiteral("Hamburgefontsiv quick sample")), 5) << text.toStdString();

    // The DejaVu Sans atlas over the ASCII glyphs: two pages, captions as text.
    QVariantList ascii;
    // 150 characters from 0x21 to 0xB6, which goes beyond ASCII: 120 fill the first page and 30 go
    // to the second.
    for (char16_t c = 0x21; c < 0x21 + 150; ++c)
        ascii << QVariantMap{{QStringLiteral("char"), QString(QChar(c))},
                             {QStringLiteral("hex"), QStringLiteral("%1").arg(int(c), 4, 16, QLatin1Char('0')).toUpper()}};
    rig.catalog.glyphsByRow[0] = ascii;
    rig.ctrl.openForGlyphs(0);
    const QString atlas = rig.dir + QStringLiteral("/atlas.pdf");
    ASSERT_TRUE(rig.ctrl.exportToPdf(atlas));
    EXPECT_EQ(pdfPages(run(QStringLiteral("pdfinfo ") + quoted(atlas))), 2);
    const std::string atlasText = run(QStringLiteral("pdftotext ") + quoted(atlas) + QStringLiteral(" -"));
    EXPECT_NE(atlasText.find("PAGE 2 OF 2"), std::string::npos);
    EXPECT_NE(atlasText.find("0041"), std::string::npos);
    // Every page renders.
    run(QStringLiteral("pdftoppm -r 30 -png ") + quoted(atlas) + QLatin1Char(' ') + quoted(rig.dir + QStringLiteral("/atlas")));
    // pdftoppm adds the page number to the name it is given, so there is one file to look for per
    // page.
    EXPECT_TRUE(QFileInfo::exists(rig.dir + QStringLiteral("/atlas-1.png")));
    EXPECT_TRUE(QFileInfo::exists(rig.dir + QStringLiteral("/atlas-2.png")));
}

}  // namespace

namespace {

// A single-style page names its own font's foundry and designer in the
// sheet and the waterfall, however the job was opened: a job of one
// selected font switched to a single style once printed the foundry of the
// job before it ("Foundry —" on a fresh studio).
TEST(PrintOutput, ASingleStylePageNamesItsOwnFontsMakers)
{
    // A way to open a job, with a name for the failure message. Each case ends on a single-style
    // page for row 1, Cantarell, but gets there by another route.
    struct Case {
        const char* name;
        std::function<void(OutputRig&)> open;
    };
    const std::vector<Case> cases = {
        {"opened for the font", [](OutputRig& r) { r.ctrl.openForFont(1); }},
        {"one selected font", [](OutputRig& r) {
             r.catalog.selected = {1};
             r.ctrl.openForSelectedFonts();
             r.ctrl.setPrintScope(0);
         }},
        {"one selected font after another's job", [](OutputRig& r) {
             // Opens DejaVu Sans first, so its makers would show up on the page if they were kept
             // from the earlier job.
             r.ctrl.openForFont(0);
             r.catalog.selected = {1};
             r.ctrl.openForSelectedFonts();
             r.ctrl.setPrintScope(0);
         }},
        {"the first of two selected fonts", [](OutputRig& r) {
             r.catalog.selected = {1, 2};
             r.ctrl.openForSelectedFonts();
             r.ctrl.setPrintScope(0);
         }},
        {"the family", [](OutputRig& r) {
             r.ctrl.openForFamily(1);
             r.ctrl.setPrintScope(0);
         }},
    };
    for (const Case& c : cases) {
        for (const int layout : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (layout == 0 ? ", sheet" : ", waterfall"));
            // A new rig for each case and layout, ten exports in all, so no state passes from one
            // to the next.
            OutputRig rig;
            // Gives each font makers named after itself, in place and before the job is opened, so
            // a wrong name on the page tells which font it came from.
            for (QVariantMap& row : rig.catalog.rows) {
                const QString family = row.value(QStringLiteral("family")).toString();
                row[QStringLiteral("foundry")] = family + QStringLiteral(" Foundry");
                row[QStringLiteral("designer")] = family + QStringLiteral(" Designer");
            }
            c.open(rig);
            rig.ctrl.setLayoutPreset(layout);
            const QString pdf = rig.dir + QStringLiteral("/page.pdf");
            ASSERT_TRUE(rig.ctrl.exportToPdf(pdf));
            const std::string text = run(QStringLiteral("pdftotext ") + quoted(pdf) + QStringLiteral(" -"));
            EXPECT_NE(text.find("Cantarell Foundry"), std::string::npos) << text;
            EXPECT_NE(text.find("Cantarell Designer"), std::string::npos) << text;
            // With two fonts selected the second page belongs to DejaVu Sans Mono, whose foundry
            // text does not contain this string, so only row 0 can trip the check.
            EXPECT_EQ(text.find("DejaVu Sans Foundry"), std::string::npos) << text;
        }
    }
}

}  // namespace
