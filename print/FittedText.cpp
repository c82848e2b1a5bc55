/*
 * Turns a text and a box into lines with fixed baselines, then draws them. fitText is the core: it
 * has the text cut to one line by elideToWidth or broken by wrapLines, shrinks the font and tries
 * again while no line fits, and then places the lines as a block. The widths and heights of lines
 * come from measureLine, so fallback faces count in these decisions. drawFitted only paints the
 * result, and first hands the font to the thread's innermost FontHold, if there is one.
 */
#include "print/FittedText.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace Kernova {

namespace {

const QString kEllipsis = QStringLiteral("…");

// The smallest size a text is shrunk to when its box is too low for one line.
constexpr double kSmallestPixelSize = 4.0;

struct Measured {
    double width = 0;
    double ascent = 0;
    double descent = 0;
};

// One line of `text`, unbroken, as Qt lays it out: its advance, and the
// ascent and descent of the tallest face that draws part of it.
Measured measureLine(const QFont& font, const QString& text)
{
    // An empty text is measured as a space, so it still has a line height; its width is set back
    // to 0 below.
    QTextLayout layout(text.isEmpty() ? QStringLiteral(" ") : text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e7);
    layout.endLayout();
    return {text.isEmpty() ? 0.0 : line.naturalTextWidth(), line.ascent(), line.descent()};
}

// The size in whichever unit the font was made with: pixelSize is -1 for a font set in points.
// resized writes it back in the same unit, so the two belong together.
double pixelSizeOf(const QFont& font)
{
    return font.pixelSize() > 0 ? double(font.pixelSize()) : font.pointSizeF();
}

QFont resized(const QFont& font, double size)
{
    QFont out = font;
    if (font.pixelSize() > 0)
        out.setPixelSize(std::max(1, int(std::floor(size))));
    else
        out.setPointSizeF(size);
    return out;
}

// Grapheme boundaries of `text` after position 0, in order.
std::vector<qsizetype> graphemeEnds(const QString& text)
{
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary gives -1 after the end of the text, which stops the loop; the last entry is
    // the text's length.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.push_back(at);
    return ends;
}

double horizontalOffset(int flags, double boxWidth, double lineWidth)
{
    if (flags & Qt::AlignHCenter)
        return (boxWidth - lineWidth) / 2;
    if (flags & Qt::AlignRight)
        return boxWidth - lineWidth;
    return 0;
}

struct LineText {
    QString text;
    Measured m;
};

// The lines of `text` wrapped at `width`, as many as fit in `height`; the
// last one ends in "…" when text is left over. Empty when not even one line
// fits in the height.
std::vector<LineText> wrapLines(const QFont& font, const QString& text, double width, double height, bool& shortened)
{
    std::vector<LineText> out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    struct Span {
        qsizetype start;
        qsizetype length;
    };
    std::vector<Span> spans;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        spans.push_back({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    double used = 0;
    shortened = false;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // Spaces at the end of a line would count in its width and push centred or right-aligned
        // text to the left.
        QString lineText = text.mid(spans[i].start, spans[i].length);
        while (!lineText.isEmpty() && (lineText.back() == QLatin1Char('\n') || lineText.back().isSpace()))
            lineText.chop(1);
        Measured m = measureLine(font, lineText);
        const double lineHeight = m.ascent + m.descent;
        // The 0.01 absorbs rounding, so a line exactly as high as the box is kept. When the first
        // line fails here the result is empty, and fitText tries a smaller font.
        if (used + lineHeight > height + 0.01) {
            shortened = true;
            break;
        }
        // The next line must fit too, or this one is the last and takes the rest.
        bool last = i + 1 == spans.size();
        if (!last) {
            const QString next = text.mid(spans[i + 1].start, spans[i + 1].length);
            const Measured nm = measureLine(font, next.trimmed());
            if (used + lineHeight + nm.ascent + nm.descent > height + 0.01) {
                const QString rest = text.mid(spans[i].start).simplified();
                lineText = elideToWidth(font, rest, width);
                m = measureLine(font, lineText);
                shortened = true;
                last = true;
            }
        }
        out.push_back({lineText, m});
        used += lineHeight;
        if (last)
            break;
    }
    if (shortened && out.empty())
        return {};
    return out;
}

}  // namespace

QString elideToWidth(const QFont& font, const QString& text, double width)
{
    if (measureLine(font, text).width <= width)
        return text;
    const double room = width - measureLine(font, kEllipsis).width;
    if (room < 0)
        return {};
    const std::vector<qsizetype> ends = graphemeEnds(text);
    // The longest prefix (at a grapheme boundary) that fits with the ellipsis.
    qsizetype lo = 0;
    qsizetype hi = qsizetype(ends.size()) - 1;
    qsizetype best = 0;
    // Binary search over the boundaries, which relies on a longer prefix not being narrower. If
    // not even the first grapheme fits, best stays 0 and the ellipsis stands alone.
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        const QString prefix = text.left(ends[std::size_t(mid)]).trimmed();
        if (measureLine(font, prefix).width <= room) {
            best = ends[std::size_t(mid)];
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    QString cut = text.left(best);
    // Prefer a word break, when the words before it fill a fair part of the line.
    const qsizetype space = cut.lastIndexOf(QLatin1Char(' '));
    // Only a cut inside a word goes back to the last space. When the words before it fill less
    // than 60 % of the room, as with a short word before a very long one, the cut stays inside the
    // word.
    if (space > 0 && best < text.size() && !text.at(best).isSpace()) {
        const QString words = cut.left(space).trimmed();
        if (!words.isEmpty() && measureLine(font, words).width >= room * 0.6)
            cut = words;
    }
    return cut.trimmed() + kEllipsis;
}

FittedText fitText(const QFont& font, const QRectF& box, int flags, const QString& text)
{
    FittedText out;
    out.font = font;
    if (text.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return out;
    const bool wrap = (flags & Qt::TextWordWrap) && !(flags & Qt::TextSingleLine);
    QString source = text;
    if (!wrap) {
        // measureLine reads one line only, and a separator would end it early, so breaks become
        // spaces first.
        source.replace(QLatin1Char('\n'), QLatin1Char(' '));
        source.replace(QChar::LineSeparator, QLatin1Char(' '));
    }

    std::vector<LineText> lines;
    double size = pixelSizeOf(font);
    for (;;) {
        bool shortened = false;
        if (wrap) {
            lines = wrapLines(out.font, source, box.width(), box.height(), shortened);
        } else {
            const QString shown = elideToWidth(out.font, source, box.width());
            const Measured m = measureLine(out.font, shown);
            lines.clear();
            if (!shown.isEmpty() && m.ascent + m.descent <= box.height() + 0.01)
                lines.push_back({shown, m});
            shortened = shown != source;
        }
        if (!lines.empty()) {
            out.shortened = shortened;
            break;
        }
        // At the smallest size the result has no lines, and drawFitted then paints nothing.
        if (size <= kSmallestPixelSize)
            return out;
        // Too low for one line: the largest size whose line fits.
        const Measured m = measureLine(out.font, source.left(8));
        const double lineHeight = std::max(1.0, m.ascent + m.descent);
        // Scales by box height over line height: size 20 with a line of 24 in a box of 12 gives
        // 10. Taking at least 1 off each round, down to the smallest size, makes sure the loop
        // ends.
        size = std::max(kSmallestPixelSize, std::min(size - 1, std::floor(size * box.height() / lineHeight)));
        out.font = resized(font, size);
    }

    double total = 0;
    for (const LineText& l : lines)
        total += l.m.ascent + l.m.descent;
    double y = box.top();
    if (flags & Qt::AlignVCenter)
        y += (box.height() - total) / 2;
    else if (flags & Qt::AlignBottom)
        y = box.bottom() - total;
    for (const LineText& l : lines) {
        const double x = box.left() + horizontalOffset(flags, box.width(), l.m.width);
        FittedLine fitted;
        fitted.text = l.text;
        // drawText at a point puts the baseline there, so the ascent is added to the line's top.
        fitted.baseline = QPointF(x, y + l.m.ascent);
        fitted.bounds = QRectF(x, y, l.m.width, l.m.ascent + l.m.descent);
        out.bounds = out.bounds.isNull() ? fitted.bounds : out.bounds.united(fitted.bounds);
        out.lines.push_back(std::move(fitted));
        y += l.m.ascent + l.m.descent;
    }
    return out;
}

namespace {
// Holds form a stack per thread through m_outer, so they must end in reverse order of creation and
// on the thread that made them.
thread_local FontHold* innermostHold = nullptr;
}

FontHold::FontHold() : m_outer(innermostHold) { innermostHold = this; }

FontHold::~FontHold() { innermostHold = m_outer; }

FontHold* FontHold::current() { return innermostHold; }

// The resolution is part of the key because one font resolves to different engines on devices of
// different resolution. A null device is filed under 0.
void FontHold::keep(const QFont& font, QPaintDevice* device)
{
    const int dpi = device ? device->logicalDpiY() : 0;
    const QString key = font.key() + QLatin1Char('@') + QString::number(dpi);
    if (m_fonts.contains(key))
        return;
    QFont held = device ? QFont(font, device) : font;
    // Resolving the metrics loads the engine, which the held font then keeps.
    (void)QFontMetricsF(held).height();
    m_fonts.insert(key, held);
}

void drawFitted(QPainter& painter, const FittedText& fitted)
{
    if (fitted.lines.empty())
        return;
    if (FontHold* hold = FontHold::current())
        hold->keep(fitted.font, painter.device());
    const QFont before = painter.font();
    painter.setFont(fitted.font);
    for (const FittedLine& line : fitted.lines)
        painter.drawText(line.baseline, line.text);
    painter.setFont(before);
}

FittedText drawFittedText(QPainter& painter, const QRectF& box, int flags, const QString& text)
{
    FittedText fitted = fitText(painter.font(), box, flags, text);
    drawFitted(painter, fitted);
    return fitted;
}

}  // namespace Kernova
