// The waterfall: one sample line at a descending series of sizes, in one
// column in portrait and as display and text scales in landscape.
#include "print/SpecimenPrintController.h"
#include "print/FittedText.h"
#include "render/SpecimenRequest.h"

#include "print/PrintCatalog.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace Kernova {

namespace {

const QColor kInk(QStringLiteral("#1D1D1F"));
const QColor kLabel(QStringLiteral("#8E8E93"));
const QColor kRule(QStringLiteral("#E5E5E5"));
const QColor kSeparator(QStringLiteral("#F0F0F2"));
const QColor kAccent(QStringLiteral("#F15A24"));
constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kLeftTop = Qt::AlignLeft | Qt::AlignTop;
// Used for metadata values: Qt::TextSingleLine makes Qt treat line breaks as spaces, so a value
// with a newline in it is still laid out as one line.
constexpr int kSingleLine = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// The save and restore pair keeps the rule's pen from leaking into the caller's later drawing.
void line(QPainter& p, const QColor& colour, double width, QPointF a, QPointF b)
{
    p.save();
    p.setPen(QPen(colour, width, Qt::SolidLine));
    p.drawLine(a, b);
    p.restore();
}

// Sets its own font and pen inside a save and restore, so calls can be mixed freely with specimen
// drawing in any order.
void uiText(QPainter& p, double size, bool bold, const QColor& colour, const QRectF& box, int flags,
            const QString& text)
{
    p.save();
    p.setFont(SpecimenPrintController::makeUiFont(size, bold));
    p.setPen(colour);
    drawFittedText(p, box, flags, text);
    p.restore();
}

// Unlike line and uiText, this leaves its last font and pen on the painter. Callers wrap the whole
// loop of pairs in one save and restore instead of paying for one per pair.
void infoPair(QPainter& p, const QRectF& label, const QRectF& value, const QString& l, const QString& v)
{
    p.setFont(SpecimenPrintController::makeUiFont(6.8, false));
    p.setPen(kLabel);
    drawFittedText(p, label, kLeft, l);
    p.setFont(SpecimenPrintController::makeUiFont(7.6, true));
    p.setPen(kInk);
    drawFittedText(p, value, kSingleLine, v);
}

}  // namespace

void SpecimenPrintController::paintWaterfall(QPainter& painter, int pageNumber, double W, double H, double m,
                                             bool vectorOutput)
{
    Q_UNUSED(vectorOutput);
    drawPageFooter(painter, pageNumber, m_pageCount, W, H, m);
    // Symbol and emoji fonts need their glyph list to build the sample. It is fetched only when
    // still empty, and the result stays in m_glyphs, so a later call with a filled list skips the
    // lookup. Without a catalog or a valid row the list stays empty and the text sample is used.
    if ((m_job.isSymbolFont || m_job.isEmojiFont) && m_glyphs.isEmpty() && m_catalog && m_job.row >= 0)
        m_glyphs = m_catalog->actualFontGlyphs(m_job.row, QStringLiteral("All Glyphs"), m_job.filePath);
    QString sample = m_job.previewText.isEmpty() ? Kernova::kDefaultSpecimenText
                                                 : m_job.previewText;
    // Must be evaluated after the load above, because it tests whether that load produced
    // anything.
    const bool glyphSample = (m_job.isSymbolFont || m_job.isEmojiFont) && !m_glyphs.isEmpty();
    if (glyphSample) {
        QStringList chars;
        // At most 28 glyphs are taken; a shorter list is used whole. The explicit qsizetype lets
        // std::min compare the literal with size().
        for (qsizetype i = 0; i < std::min<qsizetype>(28, m_glyphs.size()); ++i)
            chars << m_glyphs.at(i).toMap().value(QStringLiteral("char")).toString();
        sample = chars.join(QLatin1Char(' '));
    }
    const QString designerValue = m_job.designer.isEmpty() ? QStringLiteral("Unknown") : m_job.designer;
    const QString foundryValue = m_job.foundry.isEmpty() ? QStringLiteral("—") : m_job.foundry;
    const QString categoryValue = m_job.category.isEmpty() ? QStringLiteral("Standard") : m_job.category;
    // An empty style list also reads as one style, so the count shown is never zero.
    const QString styleValue =
        (m_job.styleName.isEmpty() ? QStringLiteral("Regular") : m_job.styleName)
        + (m_styles.size() < 2 ? QStringLiteral(" (1 Style)") : QStringLiteral(" (%1 Styles)").arg(m_styles.size()));
    const double cw = W - 2 * m;
    const double top = m + 2;
    const double bottom = H - m - 18;
    const QString& family = m_job.familyName;

    // Steps the size down by 2 until the family name is no taller than the box or the floor is
    // reached. At the floor the name is drawn even if it is still too tall. Both callers start an
    // even distance above their floor (32 to 18, 28 to 16), so the steps land exactly on it.
    auto fitTitle = [&](const QRectF& box, double start, double floor) {
        double s = start;
        // Captures s by reference, so each call measures the size the loop has just set.
        auto tall = [&] {
            const QFont font = resolvePrintFont(m_job.filePath, family, s, m_job.styleName);
            return QFontMetricsF(font).boundingRect(box, kLeftTop | Qt::TextWordWrap, family).height() > box.height();
        };
        while (tall() && s > floor)
            s -= 2;
        drawSpecimenText(painter, box, family, s, kLeftTop);
    };

    painter.save();
    // Any orientation value other than 1 gets the single-column portrait layout.
    if (m_job.orientation != 1) {
        // The info panel takes 44% of the content width, capped at 225: a width of 500 gives 220,
        // while 523 would give 230.1 and is held at 225. The title keeps the rest less a 16
        // gutter, with the vertical rule in its middle.
        const double pw = std::min(0.44 * cw, 225.0);
        const double px = m + cw - pw;
        const double tw = cw - pw - 16;
        line(painter, kRule, 0.75, {px - 8, top}, {px - 8, top + 68});
        fitTitle(QRectF(m, top, tw, 50), 32, 18);
        uiText(painter, 8, true, kAccent, QRectF(m, top + 52, tw, 14), kLeft,
               QStringLiteral("WATERFALL SCALE · %1").arg(m_job.styleName.toUpper()));
        painter.save();
        const QStringList labels = {QStringLiteral("Font Family"), QStringLiteral("Foundry"), QStringLiteral("Designer"),
                                    QStringLiteral("Category"), QStringLiteral("Style"), QStringLiteral("Format")};
        const QStringList values = {family, foundryValue, designerValue, categoryValue, styleValue, m_format};
        // Labels and values are matched by index, so both lists must keep six entries in the same
        // order. The last row ends at 5 * 11.2 + 11 = 67, just inside the 68 high rule.
        for (int k = 0; k < 6; ++k) {
            const double y = top + k * 11.2;
            infoPair(painter, QRectF(px, y, 68, 11), QRectF(px + 70, y, pw - 70, 11), labels[k], values[k]);
        }
        painter.restore();
        line(painter, kRule, 0.75, {m, top + 74}, {W - m, top + 74});
        static constexpr int kSizes[] = {64, 48, 38, 30, 24, 18, 14, 11, 9, 7};
        double y = top + 82;
        const double available = bottom - y - 6;
        // Row heights are shared out in proportion to size plus 12, the constant keeping small
        // sizes from getting slivers. The weights sum to 383, so with 600 available the 64 row
        // gets 76 / 383 * 600, about 119, and the 7 row about 30.
        double sum = 0;
        for (int z : kSizes)
            sum += z + 12;
        for (std::size_t i = 0; i < std::size(kSizes); ++i) {
            const int z = kSizes[i];
            const double h = (z + 12) / sum * available;
            uiText(painter, 7.5, true, kLabel, QRectF(m, y, 44, h), kLeft, QStringLiteral("%1 PT").arg(z));
            drawSpecimenText(painter, QRectF(m + 48, y, cw - 48, h), sample, z, kLeft);
            // The last row gets no separator, here and in the landscape loops.
            if (i + 1 < std::size(kSizes))
                line(painter, kSeparator, 0.6, {m, y + h}, {W - m, y + h});
            y += h;
        }
    } else {
        // Two equal columns with a 24 gutter: a content width of 700 gives 338 each, and the
        // dividing rule sits 12 into the gutter.
        const double cw2 = (cw - 24) * 0.5;
        const double rx = m + cw2 + 24;
        line(painter, kRule, 0.75, {rx - 12, top}, {rx - 12, bottom});
        fitTitle(QRectF(m, top, cw2, 40), 28, 16);
        uiText(painter, 7.8, true, kAccent, QRectF(m, top + 42, cw2, 14), kLeft,
               QStringLiteral("WATERFALL DISPLAY SCALES · %1").arg(m_job.styleName.toUpper()));
        line(painter, kRule, 0.75, {m, top + 60}, {m + cw2, top + 60});
        static constexpr int kDisplay[] = {56, 42, 32, 24, 18};
        double y = top + 68;
        // Display rows share the height equally, unlike portrait. The divisor 5 must match the
        // number of entries in kDisplay.
        const double h = (bottom - y - 8) / 5;
        for (std::size_t i = 0; i < std::size(kDisplay); ++i) {
            uiText(painter, 7.2, true, kLabel, QRectF(m, y, 36, h), kLeft, QStringLiteral("%1 PT").arg(kDisplay[i]));
            drawSpecimenText(painter, QRectF(m + 40, y, cw2 - 40, h), sample, kDisplay[i], kLeft);
            if (i + 1 < std::size(kDisplay))
                line(painter, kSeparator, 0.6, {m, y + h}, {m + cw2, y + h});
            y += h;
        }
        painter.save();
        // Each row holds two label and value pairs, so column c reads entries 2c and 2c + 1.
        const QString facts[3][4] = {{QStringLiteral("Font Family"), family, QStringLiteral("Foundry"), foundryValue},
                                     {QStringLiteral("Designer"), designerValue, QStringLiteral("Format"), m_format},
                                     {QStringLiteral("Category"), categoryValue, QStringLiteral("Styles"), styleValue}};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 2; ++c) {
                const double x = c == 0 ? rx : rx + 0.5 * cw2;
                const double ry = top + 14 * r;
                infoPair(painter, QRectF(x, ry, 64, 11), QRectF(x + 66, ry, cw2 * 0.5 - 70, 11), facts[r][2 * c],
                         facts[r][2 * c + 1]);
            }
        }
        painter.restore();
        line(painter, kRule, 0.75, {rx, top + 48}, {rx + cw2, top + 48});
        uiText(painter, 6.8, true, kLabel, QRectF(rx, top + 56, cw, 11), kLeft,
               QStringLiteral("TEXT & MICRO SCALES (14 PT – 7 PT)"));
        static constexpr int kText[] = {14, 12, 10, 8, 7};
        // Restarts y for the right column. Five fixed rows of 24 end at top + 190, leaving 10
        // before the rule at top + 200; another size would cross it.
        y = top + 70;
        for (std::size_t i = 0; i < std::size(kText); ++i) {
            uiText(painter, 7, true, kLabel, QRectF(rx, y, 34, 24), kLeft, QStringLiteral("%1 PT").arg(kText[i]));
            drawSpecimenText(painter, QRectF(rx + 38, y, cw2 - 38, 24), sample, kText[i], kLeft);
            if (i + 1 < std::size(kText))
                line(painter, kSeparator, 0.5, {rx, y + 24}, {rx + cw2, y + 24});
            y += 24;
        }
        line(painter, kRule, 0.75, {rx, top + 200}, {rx + cw2, top + 200});
        uiText(painter, 6.8, true, kLabel, QRectF(rx, top + 208, cw, 11), kLeft,
               QStringLiteral("CONTINUOUS READING SPECIMEN (9.5 PT)"));
        const double py = top + 222;
        const double ph = bottom - py - 8;
        // The paragraph gets whatever height is left, and is dropped below 30 while its heading
        // stays. That needs bottom - top of at least 260, which means H - 2m of at least 280.
        if (ph >= 30) {
            const QString paragraph =
                glyphSample ? sample
                            : QStringLiteral("Typography is the craft of endowing human language with a durable visual "
                                             "form. Every glyph in this typeface carries deliberate optical weight, "
                                             "counter-form balance, and harmonious stroke contrast crafted for "
                                             "timeless design excellence.");
            drawSpecimenText(painter, QRectF(rx, py, cw2, ph), paragraph, 9.5, kLeftTop | Qt::TextWordWrap);
        }
    }
    painter.restore();
}

}  // namespace Kernova
