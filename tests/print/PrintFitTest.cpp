// Every layout on every paper and orientation keeps its text whole inside
// the page: on the recording device every text and picture lies within the
// margins (the footer band below them allowed) and no two overlap; a text
// that does not fit ends in "…". The PDF's words say the same through
// pdftotext, and the preview and the PDF have ink wherever a text is drawn.
#include "print/FittedText.h"
#include "print/PrintGeometry.h"
#include "print/PrintPreviewImageProvider.h"
#include "print/SpecimenPrintController.h"
#include "tests/print/FakePrintCatalog.h"
#include "tests/print/RecordingPaintDevice.h"
#include "tests/render/TestSpecimenEngines.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QFontInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <gtest/gtest.h>

using Kernova::Test::testSpecimenEngines;

using namespace Kernova;
namespace kt = Kernova::Test;

namespace {

// The tests below need the fonts installed in these system folders.
const QString kDejaVuFolder = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
const QString kEmoji = QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");

// The nine DejaVu Sans styles, the ExtraLight one among them.
QVariantList dejaVuStyles()
{
    QVariantList styles;
    const char* files[][2] = {{"DejaVuSans.ttf", "Book"},
                              {"DejaVuSans-ExtraLight.ttf", "ExtraLight"},
                              {"DejaVuSans-Oblique.ttf", "Oblique"},
                              {"DejaVuSans-Bold.ttf", "Bold"},
                              {"DejaVuSans-BoldOblique.ttf", "Bold Oblique"},
                              {"DejaVuSansCondensed.ttf", "Condensed"},
                              {"DejaVuSansCondensed-Oblique.ttf", "Condensed Oblique"},
                              {"DejaVuSansCondensed-Bold.ttf", "Condensed Bold"},
                              {"DejaVuSansCondensed-BoldOblique.ttf", "Condensed Bold Oblique"}};
    // Each style names its own file, so a style drawn from the wrong face can be told from the
    // right one.
    for (const auto& f : files)
        styles << QVariantMap{{QStringLiteral("styleName"), QString::fromLatin1(f[1])},
                              {QStringLiteral("filePath"), kDejaVuFolder + QString::fromLatin1(f[0])}};
    return styles;
}

QVariantList emojiGlyphs()
{
    QVariantList out;
    // 70 code points, 0x1F600 to 0x1F645. They lie above 0xFFFF and take two UTF-16 units each,
    // hence char32_t and fromUcs4 instead of a QChar.
    for (char32_t c = 0x1F600; c < 0x1F600 + 70; ++c)
        out << QVariantMap{{QStringLiteral("char"), QString::fromUcs4(&c, 1)},
                           {QStringLiteral("hex"), QString::number(uint(c), 16).toUpper()}};
    return out;
}

QVariantList latinGlyphs()
{
    QVariantList out;
    // The printable ASCII characters without the space, 0x21 to 0x7E, 94 in all. The hex label is
    // padded to four digits, so 0x21 becomes 0021.
    for (char16_t c = 0x21; c < 0x7F; ++c)
        out << QVariantMap{{QStringLiteral("char"), QString(QChar(c))},
                           {QStringLiteral("hex"), QStringLiteral("%1").arg(int(c), 4, 16, QLatin1Char('0')).toUpper()}};
    return out;
}

// Each value strains the layouts in another way: ordinary text, a title too wide for its line, a
// sample too long for its line, and glyphs that are drawn as pictures.
enum class Target { DejaVu, LongName, LongSample, Emoji };

// The controller is given a pointer to the catalogue. The catalogue is declared first, so it is
// destroyed last and the pointer stays valid for the controller's whole life.
struct Rig {
    kt::FakePrintCatalog catalog;
    SpecimenPrintController ctrl{testSpecimenEngines()};

    explicit Rig(Target target)
    {
        const bool emoji = target == Target::Emoji;
        // The long name stands only in the row, while the file is still DejaVu Sans. The family
        // text therefore differs from the name the font itself carries.
        QVariantMap row = emoji ? kt::fontRow(QStringLiteral("Noto Color Emoji"), kEmoji)
                                : kt::fontRow(target == Target::LongName
                                                  ? QStringLiteral("DejaVu Sans Extraordinarily Long Family Name Of "
                                                                   "A Foundry That Names Everything Twice")
                                                  : QStringLiteral("DejaVu Sans"),
                                              kDejaVuFolder + QStringLiteral("DejaVuSans.ttf"));
        // The emoji row is marked by category and script and gets no list of styles. The other
        // targets get the nine styles that the family layout prints.
        if (emoji) {
            row.insert(QStringLiteral("category"), QStringLiteral("Emoji"));
            row.insert(QStringLiteral("primaryScript"), QStringLiteral("emoji"));
        } else {
            row.insert(QStringLiteral("styles"), dejaVuStyles());
        }
        catalog.rows << row;
        catalog.glyphsByRow[0] = emoji ? emojiGlyphs() : latinGlyphs();
        // A second font for the catalogue's cards.
        catalog.rows << kt::fontRow(QStringLiteral("DejaVu Sans Mono"), kDejaVuFolder + QStringLiteral("DejaVuSansMono.ttf"));
        // Both rows are selected, which is what openForSelectedFonts in open() works from.
        catalog.selected = {0, 1};
        ctrl.setCatalog(&catalog);
        if (target == Target::LongSample)
            ctrl.setPreviewText(QStringLiteral("Sphinx of black quartz, judge my vow; the five boxing wizards jump "
                                               "quickly while a wizard's job is to vex chumps quickly in fog."));
    }
};

// scope picks the call that open() makes, and preset is handed to the controller as it is. The
// same scope with another preset is another layout.
struct Layout {
    const char* name;
    int scope;
    int preset;
};

const Layout kLayouts[] = {{"sheet", 0, 0}, {"waterfall", 0, 1}, {"book", 1, 0},
                           {"atlas", 2, 0}, {"dense-atlas", 2, 2}, {"catalogue", 3, 0}};

// Sets all three options anew on each call, so one rig can go through many layouts without
// carrying anything over. A page count or a page is meaningful only after this, since the openFor
// call decides what is printed.
void open(Rig& rig, const Layout& layout, int paper, int orientation)
{
    rig.ctrl.setLayoutPreset(layout.preset);
    rig.ctrl.setPaperSize(paper);
    rig.ctrl.setOrientation(orientation);
    switch (layout.scope) {
    case 0:
        rig.ctrl.openForFont(0);
        break;
    case 1:
        rig.ctrl.openForFamily(0);
        break;
    case 2:
        rig.ctrl.openForGlyphs(0);
        break;
    default:
        rig.ctrl.openForSelectedFonts();
        break;
    }
}

// A recorded text's advance box, ascent to descent of the faces drawing it.
QRectF boundsOf(const kt::RecordedText& t)
{
    // The text is laid out again instead of measured with the font's metrics alone, so characters
    // that come from a fallback face count with that face's height and width.
    QTextLayout layout(t.text, t.font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Far wider than any page, so the text stays on one line and that line holds all of it.
    line.setLineWidth(1e7);
    layout.endLayout();
    // The recorded origin is on the baseline, so the top is found by subtracting the ascent. A
    // baseline at 100 with ascent 9 and descent 3 gives a box from 91 to 103.
    return QRectF(t.origin.x(), t.origin.y() - line.ascent(), line.naturalTextWidth(), line.ascent() + line.descent());
}

// Something drawn on the page or found in the PDF, with its box in page points. Sharing one type
// lets faults() check both sources.
struct Placed {
    QString what;
    QRectF box;
};

std::string describe(const Placed& p)
{
    return QStringLiteral("\"%1\" at %2,%3 %4x%5")
        .arg(p.what.left(60))
        .arg(p.box.x(), 0, 'f', 1)
        .arg(p.box.y(), 0, 'f', 1)
        .arg(p.box.width(), 0, 'f', 1)
        .arg(p.box.height(), 0, 'f', 1)
        .toStdString();
}

// What lies outside the margins (the footer band allowed) and what overlaps,
// one line each.
std::vector<std::string> faults(const std::vector<Placed>& placed, QSizeF page, double margin)
{
    std::vector<std::string> out;
    // Half a point of tolerance for rounding, used for the margins as well as for overlaps.
    constexpr double kSlack = 0.5;
    // On portrait A4 with a margin of 51 this runs from 50.5 to 544.78 across and from 50.5 to
    // 791.39 down.
    const QRectF inside(margin - kSlack, margin - kSlack, page.width() - 2 * margin + 2 * kSlack,
                        page.height() - 2 * margin + 2 * kSlack);
    // On portrait A4 with a margin of 51 the band starts at 841.89 - 51 - 14 = 776.89. A box that
    // starts there or lower may reach down to 794.89, while a box that starts higher has to end by
    // 791.39.
    const double footerTop = page.height() - margin - 14;
    for (const Placed& p : placed) {
        QRectF allowed = inside;
        if (p.box.top() >= footerTop - kSlack)
            allowed.setBottom(page.height() - margin + 4);
        if (!allowed.contains(p.box))
            out.push_back("outside the margins: " + describe(p));
    }
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const QRectF both = placed[i].box.intersected(placed[j].box);
            // Both sides of the shared area must exceed the tolerance, so boxes that only touch,
            // or graze along an edge, are not reported.
            if (both.width() > kSlack && both.height() > kSlack)
                out.push_back("overlap: " + describe(placed[i]) + " and " + describe(placed[j]));
        }
    return out;
}

// Paints one page on a device that records instead of drawing, then turns each text and picture
// into a box. Pages are numbered from 1, and open() must have run before.
std::vector<Placed> recordedPage(SpecimenPrintController& ctrl, int page, QSizeF size, double margin)
{
    kt::RecordingPaintDevice device(size);
    {
        // The painter has a block of its own so that painting has ended before the records are
        // read and before the device goes away.
        QPainter painter(&device);
        ctrl.paintPage(painter, page, size.width(), size.height(), margin, false);
    }
    std::vector<Placed> placed;
    // Texts of nothing but spaces are left out: they leave no ink, and their boxes would count as
    // overlaps.
    for (const auto& t : device.engine.texts)
        if (!t.text.trimmed().isEmpty())
            placed.push_back({t.text, boundsOf(t)});
    for (const auto& image : device.engine.images)
        placed.push_back({QStringLiteral("[picture]"), image.target});
    return placed;
}

const char* targetName(Target t)
{
    // There is no default case, so a compiler can warn when a new target has no name here. The
    // return after the switch covers values outside the enum.
    switch (t) {
    case Target::DejaVu:
        return "DejaVu Sans";
    case Target::LongName:
        return "long family name";
    case Target::LongSample:
        return "120-character sample";
    case Target::Emoji:
        return "Noto Color Emoji";
    }
    return "";
}

}  // namespace

TEST(PrintFit, EveryTextOfEveryLayoutStaysInsideTheMarginsWithoutOverlap)
{
    // The order follows the paper numbers passed to open() and pageSizePoints, so index 1 has to
    // stay Letter.
    const char* paperNames[] = {"A4", "Letter", "A3"};
    // 4 targets, 6 layouts, 3 papers and 2 orientations make 144 settings, with at most two pages
    // checked for each.
    for (const Target target : {Target::DejaVu, Target::LongName, Target::LongSample, Target::Emoji}) {
        Rig rig(target);
        for (const Layout& layout : kLayouts)
            for (int paper = 0; paper < 3; ++paper)
                for (int orientation = 0; orientation < 2; ++orientation) {
                    open(rig, layout, paper, orientation);
                    // The page size is worked out from the same paper and orientation numbers that
                    // the controller was given, so the limits and the painted page agree.
                    const QSizeF size = pageSizePoints(paper, orientation);
                    const double margin = marginPoints(0);
                    for (int page = 1; page <= std::min(2, rig.ctrl.pageCount()); ++page) {
                        SCOPED_TRACE(std::string(targetName(target)) + ", " + layout.name + ", " + paperNames[paper]
                                     + (orientation ? " landscape" : " portrait") + ", page " + std::to_string(page));
                        const std::vector<Placed> placed = recordedPage(rig.ctrl, page, size, margin);
                        // A blank page has no faults, so without this check a layout that draws
                        // nothing would pass.
                        EXPECT_FALSE(placed.empty());
                        const std::vector<std::string> found = faults(placed, size, margin);
                        // Reports at most six faults per page, as one misplaced block can overlap
                        // with dozens of others.
                        for (std::size_t i = 0; i < std::min<std::size_t>(found.size(), 6); ++i)
                            ADD_FAILURE() << found[i];
                    }
                }
    }
}

TEST(PrintFit, ALineTooLongEndsInAnEllipsisAtAWordBreak)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the widths below independent of the screen's resolution.
    font.setPixelSize(12);
    const QString text = QStringLiteral("Sphinx of black quartz, judge my vow.");
    struct Case {
        const char* name;
        double width;
        int flags;
        double height;
        QString expectStart;
        bool shortened;
    };
    // The last two cases differ only in height, 30 against 200, so the height alone decides
    // whether the wrapped text is cut. Without the wrap flag the width decides: 1000 holds the
    // sentence and 150 does not.
    const Case cases[] = {
        {"fits whole", 1000, Qt::AlignLeft, 40, text, false},
        {"cut at a word break", 150, Qt::AlignLeft, 40, QStringLiteral("Sphinx of black"), true},
        {"wrapped block keeps whole lines", 120, Qt::AlignLeft | Qt::TextWordWrap, 30, QStringLiteral("Sphinx of"),
         true},
        {"wrapped block that fits", 120, Qt::AlignLeft | Qt::TextWordWrap, 200, QStringLiteral("Sphinx of"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF box(10, 10, c.width, c.height);
        const FittedText fitted = fitText(font, box, c.flags, text);
        ASSERT_FALSE(fitted.lines.empty());
        EXPECT_EQ(fitted.shortened, c.shortened);
        EXPECT_TRUE(fitted.lines.front().text.startsWith(c.expectStart)) << fitted.lines.front().text.toStdString();
        // The hundredth on each side absorbs floating point error in the measured bounds.
        EXPECT_TRUE(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(fitted.bounds));
        if (c.shortened) {
            // The ellipsis belongs on the last line that is kept, also when a block of several
            // lines is cut.
            EXPECT_TRUE(fitted.lines.back().text.endsWith(QStringLiteral("…")));
            // At a word break: the kept words are words of the text.
            QString kept = fitted.lines.back().text;
            kept.chop(1);
            // The ellipsis is one UTF-16 unit, so chop(1) has removed exactly that. "Sphinx of
            // black" followed by a space occurs in the sentence, while a cut inside a word, as in
            // "Sphinx of bla", would not be found.
            EXPECT_TRUE(text.contains(kept + QLatin1Char(' '))) << kept.toStdString();
        }
        QString joined;
        // Joining the lines with single spaces must give back the sentence, which proves that
        // wrapping lost no word and left no space at a line's end.
        for (const auto& l : fitted.lines)
            joined += (joined.isEmpty() ? QString() : QStringLiteral(" ")) + l.text;
        if (!c.shortened)
            EXPECT_EQ(joined, text);
    }
    // A box lower than one line takes the text smaller, whole in the box.
    const FittedText low = fitText(font, QRectF(0, 0, 1000, 8), Qt::AlignLeft, text);
    ASSERT_EQ(low.lines.size(), 1U);
    // The smaller size is in the font that comes back, not in the one passed in, so the lines have
    // to be drawn with fitted.font.
    EXPECT_LT(low.font.pixelSize(), 12);
    EXPECT_LE(low.bounds.height(), 8.01);
}

namespace {

// Whether the picture has ink (a pixel clearly darker than the paper) in
// `box`, given in page points.
bool hasInkIn(const QImage& image, const QRectF& boxPt)
{
    // Pixels per point at 150 dpi: 72 points become 150 pixels. Both pictures must have this
    // resolution, or the boxes land in the wrong places.
    const double s = 150.0 / 72.0;
    // The box is rounded outwards and then drawn in by one pixel on each side, which keeps a
    // neighbour's soft edge from counting as ink. Clipping to the picture keeps every pixel() call
    // in range.
    const QRect px = QRectF(boxPt.x() * s, boxPt.y() * s, boxPt.width() * s, boxPt.height() * s)
                         .toAlignedRect()
                         .adjusted(1, 1, -1, -1)
                         .intersected(image.rect());
    // bottom() and right() of a QRect are the last pixels inside it, hence <=. A box left empty by
    // the inset runs no loop and counts as having no ink.
    for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            // The darkest channel decides, so coloured ink counts too: pure yellow is 255, 255, 0
            // and passes through its blue channel.
            if (std::min({qRed(c), qGreen(c), qBlue(c)}) < 200)
                return true;
        }
    return false;
}

}  // namespace

TEST(PrintFit, ThePreviewAndThePdfHaveInkInEveryTextBox)
{
    const QString dir = QString::fromStdString(kt::makeTempDir("preview-pdf").string());
    for (const Target target : {Target::DejaVu, Target::Emoji}) {
        Rig rig(target);
        PrintPreviewImageProvider provider;
        rig.ctrl.setPreviewProvider(&provider);
        for (const Layout& layout : kLayouts)
            for (int orientation = 0; orientation < 2; ++orientation) {
                SCOPED_TRACE(std::string(targetName(target)) + ", " + layout.name
                             + (orientation ? " landscape" : " portrait"));
                open(rig, layout, 0, orientation);
                const QSizeF size = pageSizePoints(0, orientation);
                // The recorded boxes tell where to look in both pictures, so preview and PDF are
                // checked against the same list.
                const std::vector<Placed> placed = recordedPage(rig.ctrl, 1, size, marginPoints(0));
                // The preview as the studio shows it, and the PDF at the same resolution.
                QSize shown;
                const QImage preview = provider.requestImage(QStringLiteral("page_1"), &shown, QSize());
                ASSERT_FALSE(preview.isNull());
                // Target, layout and orientation are all in the name, so no export overwrites
                // another or gets read in its place.
                const QString pdf = dir + QStringLiteral("/%1-%2-%3.pdf").arg(int(target)).arg(layout.name).arg(orientation);
                ASSERT_TRUE(rig.ctrl.exportToPdf(pdf));
                // Without its last four characters the name ends before ".pdf". With -singlefile
                // pdftoppm adds only ".png" to it, which is the name loaded below.
                const QString png = pdf.chopped(4);
                // The 150 must match the scale in hasInkIn. The quotes keep a path with spaces in
                // one piece.
                kt::runCommand(QStringLiteral("pdftoppm -r 150 -f 1 -l 1 -singlefile -png '%1' '%2'").arg(pdf, png).toStdString());
                const QImage printed(png + QStringLiteral(".png"));
                ASSERT_FALSE(printed.isNull());
                // Both pictures for the reader, when the test command names a folder.
                if (const QString shots = qEnvironmentVariable("KERNOVA_SCREENSHOT_DIR"); !shots.isEmpty()) {
                    const QString base = QStringLiteral("%1/print-%2-%3-%4")
                                             .arg(shots, target == Target::Emoji ? QStringLiteral("emoji")
                                                                                 : QStringLiteral("dejavu"))
                                             .arg(QString::fromLatin1(layout.name),
                                                  orientation ? QStringLiteral("landscape") : QStringLiteral("portrait"));
                    preview.save(base + QStringLiteral("-preview.png"));
                    printed.save(base + QStringLiteral("-pdf.png"));
                }
                // The PDF's words lie within the margins (the footer band
                // allowed) and do not overlap.
                const QString bbox = QString::fromStdString(
                    kt::runCommand(QStringLiteral("pdftotext -f 1 -l 1 -bbox '%1' -").arg(pdf).toStdString()));
                std::vector<Placed> words;
                // pdftotext gives two corners of each word in points, measured from the top left
                // like the recorded boxes, so faults() can take them unchanged.
                const QRegularExpression word(QStringLiteral(
                    "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
                for (auto it = word.globalMatch(bbox); it.hasNext();) {
                    const auto w = it.next();
                    // The two points are opposite corners. Passing the four numbers straight to
                    // QRectF would turn xMax and yMax into width and height.
                    words.push_back({w.captured(5), QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                                                           QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()))});
                }
                // If the output had no words, or the pattern stopped matching it, the fault list
                // would be empty and the check would pass for nothing.
                EXPECT_FALSE(words.empty());
                const std::vector<std::string> wordFaults = faults(words, size, marginPoints(0));
                for (std::size_t i = 0; i < std::min<std::size_t>(wordFaults.size(), 6); ++i)
                    ADD_FAILURE() << "in the PDF: " << wordFaults[i];
                int checked = 0;
                for (const Placed& p : placed) {
                    // Very low boxes are skipped, as the inset leaves little of them to search: 3
                    // points are 6.25 pixels, which rounding and inset turn into five or six rows.
                    if (p.box.height() < 3 || p.what.trimmed().isEmpty())
                        continue;
                    ++checked;
                    EXPECT_TRUE(hasInkIn(preview, p.box)) << "no ink in the preview for " << describe(p);
                    EXPECT_TRUE(hasInkIn(printed, p.box)) << "no ink in the PDF for " << describe(p);
                }
                // Guards against a page on which every box was skipped.
                EXPECT_GT(checked, 0);
            }
    }
}

TEST(PrintFit, TheEmojiSheetDrawsEveryCharacterOfItsSampleAndItsTitleInTheStudioFace)
{
    Rig rig(Target::Emoji);
    // Arrows and circled digits the emoji font lacks, between two of its emoji.
    const QString sample = QStringLiteral("← ↑ → ↓ ① ② 😀 😁");
    // Set before the sheet is opened, because the next check is that openForFont keeps a text
    // already given.
    rig.ctrl.setPreviewText(sample);
    rig.ctrl.openForFont(0);
    ASSERT_EQ(rig.ctrl.previewText(), sample);
    const QString dir = QString::fromStdString(kt::makeTempDir("emoji-sheet").string());
    const QString pdf = dir + QStringLiteral("/emoji.pdf");
    ASSERT_TRUE(rig.ctrl.exportToPdf(pdf));

    const QString fonts = QString::fromStdString(kt::runCommand("pdffonts '" + pdf.toStdString() + "'"));
    // pdffonts lists the fonts the file uses, so a monospaced face chosen as fallback for the
    // arrows or digits would show up by name.
    EXPECT_FALSE(fonts.contains(QStringLiteral("Mono"), Qt::CaseInsensitive)) << fonts.toStdString();
    const QString words = QString::fromStdString(kt::runCommand("pdftotext '" + pdf.toStdString() + "' -"));
    EXPECT_TRUE(words.contains(QStringLiteral("Noto Color Emoji")));
    // Only the six characters that are drawn as text are looked for here, since the emoji are
    // checked as pictures further down.
    for (const QString& c : {QStringLiteral("←"), QStringLiteral("↑"), QStringLiteral("→"), QStringLiteral("↓"),
                             QStringLiteral("①"), QStringLiteral("②")})
        EXPECT_TRUE(words.contains(c)) << c.toStdString() << " is not on the page";

    // The two emoji are pictures.
    kt::RecordingPaintDevice device(pageSizePoints(0, 0));
    {
        QPainter painter(&device);
        // The size is portrait A4 in points, in keeping with the device made for paper 0 and
        // orientation 0.
        rig.ctrl.paintPage(painter, 1, 595.28, 841.89, 51, false);
    }
    // A lower bound, because the sheet may draw other emoji besides the two in the sample.
    EXPECT_GE(device.engine.images.size(), 2U);
    // The title, a name the emoji face has no colour ink for, is in the studio face.
    const QString title = QStringLiteral("Noto Color Emoji");
    const kt::RecordedText* drawnTitle = device.engine.find(title);
    // Stops the test when the title was not drawn whole, before the pointer is used.
    ASSERT_NE(drawnTitle, nullptr);
    // Only the family is compared, so the size 10 given to makeUiFont has no bearing on the
    // result.
    EXPECT_EQ(drawnTitle->font.family(), SpecimenPrintController::makeUiFont(10, false).family());
}

TEST(PrintFit, StyleLabelsNoFamilyListsShareOneChoiceOfFace)
{
    // Many labels of one file that the font database does not list as
    // styles (as a catalogue's own style names can be): each row is drawn,
    // in the file's face, from one choice.
    kt::FakePrintCatalog catalog;
    QVariantMap row = kt::fontRow(QStringLiteral("DejaVu Sans"), kDejaVuFolder + QStringLiteral("DejaVuSans.ttf"));
    QVariantList styles;
    // Forty labels, all pointing at one file, so the style name is no help in finding the face and
    // the file has to decide.
    for (int i = 0; i < 40; ++i)
        styles << QVariantMap{{QStringLiteral("styleName"), QStringLiteral("Label %1").arg(i + 1)},
                              {QStringLiteral("filePath"), kDejaVuFolder + QStringLiteral("DejaVuSans.ttf")}};
    row.insert(QStringLiteral("styles"), styles);
    catalog.rows << row;
    SpecimenPrintController ctrl{testSpecimenEngines()};
    ctrl.setCatalog(&catalog);
    ctrl.openForFamily(0);
    // The rows are counted across pages, since forty of them need not fit on one.
    int rows = 0;
    for (int page = 1; page <= ctrl.pageCount(); ++page) {
        kt::RecordingPaintDevice device;
        {
            QPainter painter(&device);
            ctrl.paintPage(painter, page, 595.28, 841.89, 51, false);
        }
        // No preview text is set in this test, so the rows show the default sample, which starts
        // with this word. Titles and labels are passed over.
        for (const auto& t : device.engine.texts)
            if (t.text.startsWith(QStringLiteral("Sphinx"))) {
                ++rows;
                // QFontInfo describes the face that was really matched, while the QFont itself
                // would only repeat the family asked for.
                EXPECT_EQ(QFontInfo(t.font).family(), QStringLiteral("DejaVu Sans"));
            }
    }
    EXPECT_GE(rows, 40);
}

TEST(PrintFit, EachFileOfAFamilySeveralFoundriesProvideIsPrintedInItsOwnStyle)
{
    // C059 comes as OpenType and as Type 1 files, so the font database
    // names it with its foundry; each OpenType file still gets its own face.
    kt::FakePrintCatalog catalog;
    SpecimenPrintController ctrl{testSpecimenEngines()};
    ctrl.setCatalog(&catalog);
    const QString folder = QStringLiteral("/usr/share/fonts/opentype/urw-base35/");
    // The file and the style name go in, and the style, weight and slant of the matched face must
    // come out.
    struct Case {
        const char* file;
        const char* style;
        bool bold;
        bool italic;
    };
    const Case cases[] = {{"C059-Roman.otf", "Roman", false, false},
                          {"C059-Bold.otf", "Bold", true, false},
                          {"C059-Italic.otf", "Italic", false, true},
                          {"C059-BdIta.otf", "Bold Italic", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The family is given by its plain name, without a foundry, as a catalogue row would hold
        // it.
        const QFont font = ctrl.resolvePrintFont(folder + QString::fromLatin1(c.file), QStringLiteral("C059"), 20,
                                                 QString::fromLatin1(c.style));
        const QFontInfo info(font);
        // The style name and both flags are checked on the matched face, so falling back to Roman
        // for one of the other three files can't go unnoticed.
        EXPECT_EQ(info.styleName(), QString::fromLatin1(c.style));
        EXPECT_EQ(info.bold(), c.bold);
        EXPECT_EQ(info.italic(), c.italic);
    }
}
