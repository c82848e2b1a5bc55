// The specimen sheet: one style of one font on a page, as a single-column
// poster in portrait and in two columns in landscape.
#include "print/SpecimenPrintController.h"
#include "print/FittedText.h"

#include "print/PrintCatalog.h"
#include "render/SpecimenRequest.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace Kernova {

namespace {

const QColor kInk(QStringLiteral("#1D1D1F"));
const QColor kSecondary(QStringLiteral("#6E6E73"));
const QColor kLabel(QStringLiteral("#8E8E93"));
const QColor kRule(QStringLiteral("#E5E5E5"));

constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kLeftTop = Qt::AlignLeft | Qt::AlignTop;
constexpr int kCentred = Qt::AlignCenter;
// TextSingleLine turns a line break inside a value into a space, so a font's own strings cannot
// spill into the row below.
constexpr int kSingleLine = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// Saves and restores the painter, so the thin grey pen does not carry over into the text drawn
// next.
void rule(QPainter& p, double x1, double y1, double x2, double y2)
{
    p.save();
    p.setPen(QPen(kRule, 0.75, Qt::SolidLine));
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    p.restore();
}

// A small upper-case heading in a strip 11 high. The sections start their content at least 13
// below the heading's top, which leaves this strip free.
void sectionLabel(QPainter& p, double x, double y, double width, const QString& text)
{
    p.save();
    p.setFont(SpecimenPrintController::makeUiFont(6.8, true));
    p.setPen(kLabel);
    drawFittedText(p, QRectF(x, y, width, 11), kLeft, text.toUpper());
    p.restore();
}

// Label and value; the font and pen are left as they are after drawing.
void infoPair(QPainter& p, const QRectF& label, const QRectF& value, double labelSize, double valueSize,
              const QString& l, const QString& v)
{
    // Changes the painter's font and pen twice per pair without restoring them, so callers put
    // their whole loop between one save and restore.
    p.setFont(SpecimenPrintController::makeUiFont(labelSize, false));
    p.setPen(kLabel);
    drawFittedText(p, label, kLeft, l);
    p.setFont(SpecimenPrintController::makeUiFont(valueSize, true));
    p.setPen(kInk);
    drawFittedText(p, value, kSingleLine, v);
}

// The pieces are read as UTF-8 and split at each single space; two spaces in a row would yield an
// empty cell, so the literals use one.
QStringList splitSpaces(const char* text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); }

// The characters of glyphs from up to but not including to, cut short at the end of the list. For
// 52 to 65, a list of 60 glyphs gives 8 entries and a list of 40 gives none.
QStringList glyphRange(const QVariantList& glyphs, int from, int to)
{
    QStringList out;
    for (int i = from; i < to && i < glyphs.size(); ++i)
        out << glyphs.at(i).toMap().value(QStringLiteral("char")).toString();
    return out;
}

// Portrait sets the punctuation in two lines and landscape in one. kPunctuationAll is the first
// two strings joined by a space, so a change to either belongs in it as well.
const char* const kPunctuation1 = "! ? . , : ; ... — – - _ ( )";
const char* const kPunctuation2 = "[ ] { } « » “ ” ‘ ’ / \\ | @";
const char* const kPunctuationAll = "! ? . , : ; ... — – - _ ( ) [ ] { } « » “ ” ‘ ’ / \\ | @";
const QString kPackMyBox = sampleTextLine(kPackMyBoxText) + u' ' + sampleTextLine(kVexinglyQuickText);

}  // namespace

// What every stage of the sheet reads: the page's frame, the glyph rows and
// the facts, each with the word shown when the font gives none.
struct SpecimenPrintController::SheetPage {
    // W is the full page width and m the margin. The painters derive their columns from these and
    // from cw, so one SheetPage serves both orientations.
    double W = 0;
    double m = 0;
    double cw = 0;  // the width inside the margins
    double top = 0;
    double bottom = 0;
    bool glyphMode = false;  // a symbol or emoji font shows its own glyphs
    // Up to 13 entries per row, matching the 13 columns the painters divide the width into. In
    // glyph mode later rows may be short or empty.
    QStringList rows[4];
    QString text1;  // the sample
    QString designerValue;
    QString foundryValue;
    QString categoryValue;
    QString styleValue;
    QString versionValue;
};

// Draws one sheet for the font now in m_job. The frame, rows and facts are worked out once in
// sheetPage; portrait then runs top to bottom, handing the next free height t from section to
// section, while landscape paints two independent columns at fixed offsets.
void SpecimenPrintController::paintSpecimenSheet(QPainter& painter, int pageNumber, double W, double H, double m,
                                                 bool vectorOutput)
{
    Q_UNUSED(vectorOutput);
    drawPageFooter(painter, pageNumber, m_pageCount, W, H, m);
    const SheetPage page = sheetPage(W, H, m);
    painter.save();
    // Orientation 1 is landscape; every other value is drawn as portrait.
    if (m_job.orientation != 1) {
        paintSheetPortraitHeader(painter, page);
        double t = paintSheetPortraitGlyphs(painter, page);
        // The overview takes 112 of height, so with 280 free at least 168 remain for the text. On
        // a page 842 high with a margin of 36, bottom is 788 and t is 333 after the letter rows;
        // the 455 left are enough.
        if (m_styles.size() >= 2 && page.bottom - t >= 280)
            t = paintSheetStyleOverview(painter, page, t);
        paintSheetPortraitText(painter, page, t);
    } else {
        paintSheetLandscapeGlyphs(painter, page);
        paintSheetLandscapeText(painter, page);
    }
    painter.restore();
}

SpecimenPrintController::SheetPage SpecimenPrintController::sheetPage(double W, double H, double m)
{
    // Glyphs of symbol and emoji fonts.
    if ((m_job.isSymbolFont || m_job.isEmojiFont) && m_glyphs.isEmpty() && m_catalog && m_job.row >= 0)
        m_glyphs = m_catalog->actualFontGlyphs(m_job.row, QStringLiteral("All Glyphs"), m_job.filePath);
    SheetPage page;
    // Without a single glyph, even after the attempt to load them, a symbol or emoji font falls
    // back to the alphabet rows.
    page.glyphMode = (m_job.isSymbolFont || m_job.isEmojiFont) && !m_glyphs.isEmpty();
    if (page.glyphMode) {
        // The rows take glyphs 0-12, 13-25, 26-38 and 39-51; the painters' extra row goes on at
        // 52. A font of 20 glyphs fills the first row, puts 7 in the second and leaves the others
        // empty.
        for (int r = 0; r < 4; ++r)
            page.rows[r] = glyphRange(m_glyphs, r * 13, r * 13 + 13);
    } else {
        page.rows[0] = splitSpaces("A B C D E F G H I J K L M");
        page.rows[1] = splitSpaces("N O P Q R S T U V W X Y Z");
        page.rows[2] = splitSpaces("a b c d e f g h i j k l m");
        page.rows[3] = splitSpaces("n o p q r s t u v w x y z");
    }
    // Colour strings rendered ahead, so the cells hit the cache.
    if (m_job.isColor)
        for (const QStringList& row : page.rows)
            for (const QString& s : row)
                renderColorTextImage(m_job.filePath, s, 120, 0);

    page.designerValue = m_job.designer.isEmpty() ? QStringLiteral("Unknown") : m_job.designer;
    page.foundryValue = m_job.foundry.isEmpty() ? QStringLiteral("—") : m_job.foundry;
    page.categoryValue = m_job.category.isEmpty() ? QStringLiteral("Standard") : m_job.category;
    // The style name with the size of the family, such as "Bold (4 Styles)". An empty m_styles
    // still reads "(1 Style)", as one style is being printed.
    page.styleValue =
        (m_job.styleName.isEmpty() ? QStringLiteral("Regular") : m_job.styleName)
        + (m_styles.size() < 2 ? QStringLiteral(" (1 Style)") : QStringLiteral(" (%1 Styles)").arg(m_styles.size()));
    page.versionValue = m_job.version.isEmpty() ? QStringLiteral("1.0") : m_job.version;
    page.W = W;
    page.m = m;
    page.cw = W - 2 * m;
    page.top = m + 2;
    // Keeps 18 clear above the bottom margin, so the sheet's content ends short of the page's
    // foot.
    page.bottom = H - m - 18;
    page.text1 = m_job.previewText.isEmpty() ? sampleTextLine(kQuickBrownFoxText) : m_job.previewText;
    return page;
}

// The title: the family name in its own face, shrunk in 2-pt steps to fit.
double SpecimenPrintController::drawSheetTitle(QPainter& painter, const QRectF& box, double start, double floor)
{
    const QString& path = m_job.filePath;
    const QString& family = m_job.familyName;
    const QString& style = m_job.styleName;
    double s = start;
    QFont font = resolvePrintFont(path, family, s, style);
    // Captures font by reference, so each call measures the font the loop has just resolved. The
    // height is that of the name wrapped to the width of the box.
    auto measure = [&] { return QFontMetricsF(font).boundingRect(box, kLeftTop | Qt::TextWordWrap, family).height(); };
    // Stops at the first size that fits or on reaching the floor, where a long name may still be
    // too tall. From 34 down to 18 that is at most 8 steps. Start and floor should differ by an
    // even number, or the last step would end below the floor.
    while (measure() > box.height() && s > floor) {
        s -= 2;
        font = resolvePrintFont(path, family, s, style);
    }
    if (m_job.isColor) {
        drawSpecimenText(painter, box, family, s, kLeftTop);
    } else {
        drawSpecimenText(painter, box, family, s, kLeftTop | Qt::TextWordWrap);
    }
    return s;
}

// ---- portrait poster ----

// The title beside the facts.
void SpecimenPrintController::paintSheetPortraitHeader(QPainter& painter, const SheetPage& page)
{
    const double m = page.m;
    const double cw = page.cw;
    const double top = page.top;
    const QString& family = m_job.familyName;
    // The facts take 44 per cent of the width but no more than 225. With 523 inside the margins,
    // 230.1 is cut to 225; with 500 it is 220. The title gets the remainder.
    const double pw = std::min(0.44 * cw, 225.0);
    const double px = m + cw - pw;
    // The dividing line stands in the middle of the 16 kept free between the title box and the
    // facts.
    rule(painter, px - 8, top, px - 8, top + 68);
    drawSheetTitle(painter, QRectF(m, top, cw - pw - 16, 68), 34, 18);

    painter.save();
    // Labels and values are paired by index, and the loop below runs to a fixed 6, so an entry
    // added to one list needs its partner and a new bound.
    const QStringList labels = {QStringLiteral("Font Family"), QStringLiteral("Foundry"), QStringLiteral("Designer"),
                                QStringLiteral("Category"), QStringLiteral("Style"), QStringLiteral("Format")};
    const QStringList values = {family, page.foundryValue, page.designerValue, page.categoryValue, page.styleValue,
                                m_format};
    for (int k = 0; k < 6; ++k) {
        // Six rows at 11.2 apart: the last starts at 56 and ends at 67, just inside the 68 of the
        // title box. Another row would run into the line drawn at 74.
        const double y = top + k * 11.2;
        infoPair(painter, QRectF(px, y, 68, 11), QRectF(px + 70, y, pw - 70, 11), 6.8, 7.6, labels[k], values[k]);
    }
    painter.restore();
}

// The glyph sets, then numbers and punctuation (or more glyphs); gives where
// the next section starts.
double SpecimenPrintController::paintSheetPortraitGlyphs(QPainter& painter, const SheetPage& page)
{
    const double m = page.m;
    const double W = page.W;
    const double cw = page.cw;
    const double top = page.top;
    // The header is 68 high, and the first rule follows 6 below it. Every height in this method is
    // counted from here.
    const double y0 = top + 74;
    rule(painter, m, y0, W - m, y0);
    const QString set1 = page.glyphMode ? (m_job.isEmojiFont ? QStringLiteral("EMOJI GLYPHS (SET 1)")
                                                             : QStringLiteral("SYMBOL GLYPHS (SET 1)"))
                                        : QStringLiteral("UPPERCASE");
    const QString set2 = page.glyphMode ? (m_job.isEmojiFont ? QStringLiteral("EMOJI GLYPHS (SET 2)")
                                                             : QStringLiteral("SYMBOL GLYPHS (SET 2)"))
                                        : QStringLiteral("LOWERCASE");
    sectionLabel(painter, m, y0 + 8, cw, set1);
    // One thirteenth of the width per cell, about 40 for a width of 523. Cells are placed by
    // index, so a short glyph row stays aligned with the full ones and leaves its right end blank.
    const double c = cw / 13;
    // The loops run over the row's real size, not over 13, because glyph rows can be short. The
    // two upper rows end at 47 and 75, ahead of the rule at 79; the two lower ones end at 124 and
    // 150, ahead of the rule at 154.
    for (int i = 0; i < page.rows[0].size(); ++i)
        drawSpecimenText(painter, QRectF(m + i * c, y0 + 21, c, 26), page.rows[0][i], 22, kCentred);
    for (int i = 0; i < page.rows[1].size(); ++i)
        drawSpecimenText(painter, QRectF(m + i * c, y0 + 49, c, 26), page.rows[1][i], 22, kCentred);
    rule(painter, m, y0 + 79, W - m, y0 + 79);
    sectionLabel(painter, m, y0 + 87, cw, set2);
    for (int i = 0; i < page.rows[2].size(); ++i)
        drawSpecimenText(painter, QRectF(m + i * c, y0 + 100, c, 24), page.rows[2][i], 20, kCentred);
    for (int i = 0; i < page.rows[3].size(); ++i)
        drawSpecimenText(painter, QRectF(m + i * c, y0 + 126, c, 24), page.rows[3][i], 20, kCentred);
    rule(painter, m, y0 + 154, W - m, y0 + 154);
    const double s0 = y0 + 162;
    double t = 0;
    if (page.glyphMode) {
        sectionLabel(painter, m, s0, cw, QStringLiteral("ADDITIONAL GLYPH SETS"));
        // Carries on where the four rows of sheetPage stop. With 52 glyphs or fewer the strip
        // stays blank, but its heading and height remain, so the text below does not move.
        const QStringList extra = glyphRange(m_glyphs, 52, 65);
        for (int i = 0; i < extra.size(); ++i)
            drawSpecimenText(painter, QRectF(m + i * c, s0 + 13, c, 24), extra[i], 20, kCentred);
        rule(painter, m, s0 + 41, W - m, s0 + 41);
        t = s0 + 41;
    } else {
        // Numbers take 44 per cent of the width. Punctuation starts 16 further right, with the
        // upright line in the middle of that gap.
        const double nw = 0.44 * cw;
        const double qx = m + nw + 16;
        const double qw = cw - nw - 16;
        sectionLabel(painter, m, s0, cw, QStringLiteral("NUMBERS"));
        sectionLabel(painter, qx, s0, cw, QStringLiteral("PUNCTUATION & SYMBOLS"));
        const QStringList digits = splitSpaces("0 1 2 3 4 5 6 7 8 9");
        for (int i = 0; i < digits.size(); ++i)
            drawSpecimenText(painter, QRectF(m + i * nw / 10, s0 + 13, nw / 10, 28), digits[i], 22, kCentred);
        rule(painter, qx - 8, s0 + 2, qx - 8, s0 + 47);
        drawSpecimenText(painter, QRectF(qx, s0 + 13, qw, 16), QString::fromUtf8(kPunctuation1), 13, kLeft);
        drawSpecimenText(painter, QRectF(qx, s0 + 29, qw, 16), QString::fromUtf8(kPunctuation2), 13, kLeft);
        rule(painter, m, s0 + 51, W - m, s0 + 51);
        t = s0 + 51;
    }
    // Where the next heading goes: 295 below the top of the frame with letters, or 285 in glyph
    // mode, whose last strip is 10 shorter.
    return t + 8;
}

// A sample of each style and the extended character sets, for a family of
// several styles with room for them; gives where the next section starts.
double SpecimenPrintController::paintSheetStyleOverview(QPainter& painter, const SheetPage& page, double t)
{
    const double m = page.m;
    const double W = page.W;
    const double cw = page.cw;
    const QString& path = m_job.filePath;
    const QString& family = m_job.familyName;
    const QString& style = m_job.styleName;
    sectionLabel(painter, m, t, cw, QStringLiteral("STYLES (FAMILY OVERVIEW)"));
    // At most nine styles get a column; a family of twelve shows its first nine. The caller enters
    // only with two or more styles, which keeps the division below away from zero.
    const int n = int(std::min<qsizetype>(m_styles.size(), 9));
    const double w = cw / n;
    t += 13;
    for (int j = 0; j < n; ++j) {
        const QVariantMap entry = m_styles.at(j).toMap();
        const QString name = entry.value(QStringLiteral("styleName")).toString();
        QString stylePath = entry.value(QStringLiteral("filePath")).toString();
        // A style entry without a file is set from the job's own file, with the style's name still
        // passed on to choose the face.
        if (stylePath.isEmpty())
            stylePath = path;
        // Both font and pen change twice per column; the restore keeps the caption settings from
        // reaching the next section.
        painter.save();
        painter.setFont(resolvePrintFont(stylePath, family, 19, name));
        painter.setPen(kInk);
        drawFittedText(painter, QRectF(m + j * w, t, w, 22), kCentred, QStringLiteral("Aa"));
        painter.setFont(makeUiFont(6.8, false));
        painter.setPen(kSecondary);
        // Captions keep a gap to their neighbours: elided within the column less 3 pt each side.
        drawFittedText(painter, QRectF(m + j * w + 3, t + 22, w - 6, 12), kCentred | Qt::TextSingleLine, name);
        painter.restore();
    }
    // The "Aa" strip is 22 high and the caption 12, so the columns end at 34 and the rule follows
    // 4 below.
    const double d = t + 38;
    rule(painter, m, d, W - m, d);
    // Three equal columns with two gaps of 8: a width of 523 gives 169 each. The starts in xs add
    // one gap and then two.
    const double c3 = (cw - 16) / 3;
    const double xs[3] = {m, m + c3 + 8, m + 2 * c3 + 16};
    const char* titles[3] = {"MULTILINGUAL SUPPORT", "LIGATURES & ALTERNATES", "CURRENCY & MATH"};
    const char* lines[3][2] = {
        {"ÀÁÂÃÄÅÆ ÇÈÉÊË ÌÍÎÏ ÑÒÓÔÕÖ", "àáâãäåæ çèéêë ìíîï ñòóôõö øùúûü"},
        {"fi  fl  ff  ffi  ffl  st  ct", "a → a   g → g   t → t   Q → Q"},
        {"$ € £ ¥ ¢ ¤ ₿ · + − × ÷ = ≠", "± ∞ ∫ ∑ √ µ π % ‰ < > ≤ ≥"}};
    for (int k = 0; k < 3; ++k) {
        sectionLabel(painter, xs[k], d + 8, c3, QString::fromUtf8(titles[k]));
        painter.save();
        painter.setFont(resolvePrintFont(path, family, 9.8, style));
        painter.setPen(kInk);
        drawFittedText(painter, QRectF(xs[k], d + 21, c3, 13), kLeftTop, QString::fromUtf8(lines[k][0]));
        drawFittedText(painter, QRectF(xs[k], d + 34, c3, 13), kLeftTop, QString::fromUtf8(lines[k][1]));
        painter.restore();
    }
    rule(painter, m, d + 53, W - m, d + 53);
    // Counted from the t passed in, this is 13 for the heading, 38 for the style strip and 61 for
    // the character sets, 112 in all. The test in paintSpecimenSheet depends on this sum when it
    // decides whether the section fits.
    return d + 61;
}

// The display and reading text, and the line naming the font.
void SpecimenPrintController::paintSheetPortraitText(QPainter& painter, const SheetPage& page, double t)
{
    const double m = page.m;
    const double W = page.W;
    const double cw = page.cw;
    const double bottom = page.bottom;
    const QString& family = m_job.familyName;
    const QString& style = m_job.styleName;
    sectionLabel(painter, m, t, cw, QStringLiteral("EDITORIAL SPECIMEN & DISPLAY TEXT"));
    // The free height sets both the size of the display line and the caps on colour text, so it is
    // measured before t moves past the heading.
    const double room = bottom - t - 2;
    t += 14;
    // A family of several styles uses 24 flat. Otherwise the size grows with the free height
    // between 24 and 36: 220 free gives 28.6, while 453 would give 58.9 and is held at 36.
    const double s1 = m_styles.size() >= 2 ? 24.0 : std::min(36.0, std::max(24.0, 0.13 * room));
    // Display lines take the height their lines need in the faces that
    // draw them, colour text included, up to a share of the page.
    auto measured = [&](const QString& text, double size) { return specimenTextHeight(text, size, cw); };
    // Two lines of a face with tall ascenders and descenders (C059's are
    // 1.4 em) still fit whole.
    const double cap1 = m_job.isColor ? 0.3 * room : 3.0 * s1;
    // The lower bound of 1.4 sizes matters for colour text alone, as three sizes exceed it anyway.
    // With 100 free and size 24, 30 per cent is 30, so the cap is raised to 33.6 and one line
    // still fits.
    const double h1 = std::min(measured(page.text1, s1), std::max(cap1, 1.4 * s1));
    const int displayFlags = kLeftTop | int(Qt::TextWordWrap);
    drawSpecimenText(painter, QRectF(m, t, cw, h1), page.text1, s1, displayFlags);
    t += h1 + 8;
    // About half the first size, held between 13 and 18: 36 gives 18.72 and is cut to 18, 24 gives
    // 12.48 and is raised to 13.
    const double s2 = std::min(18.0, std::max(13.0, 0.52 * s1));
    // In glyph mode the font's own sample is repeated, since a symbol or emoji font may have no
    // letters for the English sentences.
    const QString text2 = page.glyphMode ? page.text1 : kPackMyBox;
    // The same rule as for the first text, with a smaller share of 20 per cent for colour, as this
    // is the second block to draw on the same free height.
    const double h2 = std::min(measured(text2, s2), std::max(m_job.isColor ? 0.2 * room : 3.0 * s2, 1.4 * s2));
    drawSpecimenText(painter, QRectF(m, t, cw, h2), text2, s2, displayFlags);
    const double d2 = t + h2 + 10;
    rule(painter, m, d2, W - m, d2);
    const double y = d2 + 8;
    // Ends the reading columns 18 above the bottom, 4 clear of the line naming the font, which
    // starts at 14 above it.
    const double rest = bottom - y - 18;
    // With less than 45 left both columns and their divider are dropped; the line naming the font
    // is drawn in any case.
    if (rest >= 45) {
        // Two columns with a gap of 20, 251.5 each for a width of 523, and the divider in the
        // middle of the gap.
        const double cc = (cw - 20) / 2;
        rule(painter, m + cc + 10, y, m + cc + 10, y + rest);
        const QString left = page.glyphMode ? page.text1
                                            : QStringLiteral(
                                                  "Typography is the craft of endowing human language with a durable "
                                                  "visual form. A font must not only express aesthetic character but "
                                                  "maintain pristine legibility across diverse reading conditions, "
                                                  "scales, and media.");
        const QString right = page.glyphMode ? page.text1
                                             : sampleTextLine(kDefaultSampleText)
                                                   + QStringLiteral(
                                                       " Every glyph in this typeface "
                                                       "carries deliberate optical weight, counter-form balance, and "
                                                       "harmonious stroke contrast crafted for timeless design "
                                                       "excellence.");
        drawSpecimenText(painter, QRectF(m, y, cc, rest), left, 10, kLeftTop | Qt::TextWordWrap);
        drawSpecimenText(painter, QRectF(m + cc + 20, y, cc, rest), right, 10, kLeftTop | Qt::TextWordWrap);
    }
    painter.save();
    painter.setFont(makeUiFont(7.2, false));
    painter.setPen(kLabel);
    // The values go into one arg() call, which fills the places in a single pass; chained calls
    // would also replace a "%2" that happened to stand inside a family name.
    drawFittedText(painter, QRectF(m, bottom - 14, cw, 12), kSingleLine,
                   QStringLiteral("Typeset in %1 · Style: %2 · Format: %3 · Foundry: %4 · Designer: %5")
                       .arg(family, style, m_format, page.foundryValue, page.designerValue));
    painter.restore();
}

// ---- landscape, two columns ----

// The left column: the title, the glyph sets and numbers and symbols.
void SpecimenPrintController::paintSheetLandscapeGlyphs(QPainter& painter, const SheetPage& page)
{
    const double m = page.m;
    const double cw = page.cw;
    const double top = page.top;
    const double bottom = page.bottom;
    // Two halves with a gutter of 20: a width of 770 gives 375 each. paintSheetLandscapeText
    // repeats this sum and the one for rx, so a change must be made in both or the columns will
    // overlap.
    const double cw2 = (cw - 20) * 0.5;
    const double rx = m + cw2 + 20;
    rule(painter, rx - 10, top, rx - 10, bottom);
    // The title box is lower than in portrait, 44 against 68, hence the smaller range of sizes, 28
    // down to 16.
    drawSheetTitle(painter, QRectF(m, top, cw2, 44), 28, 16);

    const QString set1 = page.glyphMode ? (m_job.isEmojiFont ? QStringLiteral("EMOJI GLYPHS (SET 1)")
                                                             : QStringLiteral("SYMBOL GLYPHS (SET 1)"))
                                        : QStringLiteral("UPPERCASE");
    const QString set2 = page.glyphMode ? (m_job.isEmojiFont ? QStringLiteral("EMOJI GLYPHS (SET 2)")
                                                             : QStringLiteral("SYMBOL GLYPHS (SET 2)"))
                                        : QStringLiteral("LOWERCASE");
    rule(painter, m, top + 46, m + cw2, top + 46);
    sectionLabel(painter, m, top + 54, cw2, set1);
    // Thirteen cells as in portrait, but of the column's width, about 29 for 375, so the glyphs
    // are set smaller as well.
    const double c = cw2 / 13;
    // All heights here are fixed offsets from top: rows end at 89 and 113 before the rule at 117,
    // and at 158 and 180 before the rule at 184. Moving one means moving those after it.
    for (int i = 0; i < page.rows[0].size(); ++i)
        drawSpecimenText(painter, QRectF(m + i * c, top + 67, c, 22), page.rows[0][i], 18, kCentred);
    for (int i = 0; i < page.rows[1].size(); ++i)
        drawSpecimenText(painter, QRectF(m + i * c, top + 91, c, 22), page.rows[1][i], 18, kCentred);
    rule(painter, m, top + 117, m + cw2, top + 117);
    sectionLabel(painter, m, top + 125, cw2, set2);
    for (int i = 0; i < page.rows[2].size(); ++i)
        drawSpecimenText(painter, QRectF(m + i * c, top + 138, c, 20), page.rows[2][i], 17, kCentred);
    for (int i = 0; i < page.rows[3].size(); ++i)
        drawSpecimenText(painter, QRectF(m + i * c, top + 160, c, 20), page.rows[3][i], 17, kCentred);
    rule(painter, m, top + 184, m + cw2, top + 184);

    const double yb = top + 192;
    if (page.glyphMode) {
        sectionLabel(painter, m, yb, cw2, QStringLiteral("REPRESENTATIVE GLYPHS"));
        // The glyphs after the 52 of the four rows; a font with no more than those leaves the
        // strip under the heading blank.
        const QStringList extra = glyphRange(m_glyphs, 52, 65);
        for (int i = 0; i < extra.size(); ++i)
            drawSpecimenText(painter, QRectF(m + i * c, top + 205, c, 20), extra[i], 17, kCentred);
    } else {
        sectionLabel(painter, m, yb, cw2, QStringLiteral("NUMBERS & SYMBOLS"));
        // The two branches differ in the digits alone: a colour font gets ten separate centred
        // cells, 37.5 wide for a column of 375, others one left-aligned line. The punctuation call
        // is the same in both.
        if (m_job.isColor) {
            const QStringList digits = splitSpaces("0 1 2 3 4 5 6 7 8 9");
            for (int i = 0; i < digits.size(); ++i)
                drawSpecimenText(painter, QRectF(m + i * cw2 / 10, top + 205, cw2 / 10, 22), digits[i], 18,
                                 kCentred);
            drawSpecimenText(painter, QRectF(m, top + 229, cw2, 16), QString::fromUtf8(kPunctuationAll), 11.5,
                             kLeft);
        } else {
            drawSpecimenText(painter, QRectF(m, top + 205, cw2, 22), QStringLiteral("0 1 2 3 4 5 6 7 8 9"), 18,
                             kLeft);
            drawSpecimenText(painter, QRectF(m, top + 229, cw2, 16), QString::fromUtf8(kPunctuationAll), 11.5,
                             kLeft);
        }
    }
}

// The right column: the facts, the display and reading text, and the line
// naming the font.
void SpecimenPrintController::paintSheetLandscapeText(QPainter& painter, const SheetPage& page)
{
    const double m = page.m;
    const double cw = page.cw;
    const double top = page.top;
    const double bottom = page.bottom;
    const double cw2 = (cw - 20) * 0.5;
    const double rx = m + cw2 + 20;
    const QString& family = m_job.familyName;
    painter.save();
    // Two blocks of 48 per cent and a gap of 8 fit as long as the column is at least 200 wide; at
    // 375 they take 368.
    const double w2 = 0.48 * cw2;
    // Each row holds two label and value pairs, read below as 2 * col and 2 * col + 1; a new fact
    // must keep that order.
    const QString facts[3][4] = {{QStringLiteral("Designer"), page.designerValue, QStringLiteral("Styles"),
                                  page.styleValue},
                                 {QStringLiteral("Foundry"), page.foundryValue, QStringLiteral("Format"), m_format},
                                 {QStringLiteral("Category"), page.categoryValue, QStringLiteral("Version"),
                                  page.versionValue}};
    for (int r = 0; r < 3; ++r) {
        // Three rows 15 apart, the last ending at 43, ahead of the rule at 52. A fourth would
        // cross it.
        const double y = top + 15 * r;
        for (int col = 0; col < 2; ++col) {
            const double x = rx + col * (w2 + 8);
            infoPair(painter, QRectF(x, y, 54, 13), QRectF(x + 58, y, w2 - 58, 13), 6.8, 7.8, facts[r][2 * col],
                     facts[r][2 * col + 1]);
        }
    }
    painter.restore();

    rule(painter, rx, top + 52, rx + cw2, top + 52);
    sectionLabel(painter, rx, top + 60, cw2, QStringLiteral("EDITORIAL SPECIMEN & DISPLAY TEXT"));
    const int displayFlags = kLeftTop | int(Qt::TextWordWrap);
    // Unlike portrait, the text boxes have fixed heights, 58 and 36, ending at 132 and 172. What
    // follows therefore stays in place however long the sample is.
    drawSpecimenText(painter, QRectF(rx, top + 74, cw2, 58), page.text1, 24, displayFlags);
    const QString text2 = page.glyphMode ? page.text1 : kPackMyBox;
    drawSpecimenText(painter, QRectF(rx, top + 136, cw2, 36), text2, 14.5, displayFlags);
    rule(painter, rx, top + 176, rx + cw2, top + 176);
    const double y = top + 184;
    // What remains between the rule and the closing line. A page 595 high with a margin of 36 has
    // top 38 and bottom 541, so 303 are left for the reading text.
    const double h = bottom - y - 16;
    // Below 35 the reading text is left out; the closing line still appears.
    if (h >= 35) {
        const QString text3 = page.glyphMode ? page.text1
                                             : QStringLiteral(
                                                   "Typography is the craft of endowing human language with a durable "
                                                   "visual form. Every glyph carries deliberate optical weight, "
                                                   "counter-form harmony, and balanced contrast crafted for timeless "
                                                   "design excellence.");
        drawSpecimenText(painter, QRectF(rx, y, cw2, h), text3, 9.8, kLeftTop | Qt::TextWordWrap);
    }
    painter.save();
    painter.setFont(makeUiFont(7, false));
    painter.setPen(kLabel);
    // Starts 3 below the end of the reading text and lies inside the right column, so it does not
    // cross the divider drawn with the left one.
    drawFittedText(painter, QRectF(rx, bottom - 13, cw2, 12), kSingleLine,
                   QStringLiteral("Typeset in %1 · Foundry: %2 · Designer: %3")
                       .arg(family, page.foundryValue, page.designerValue));
    painter.restore();
}

}  // namespace Kernova
