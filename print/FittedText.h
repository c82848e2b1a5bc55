#pragma once

// Text that stays inside its box. Every text of a printed page is measured
// with the faces that will draw it (the font and the fallback faces Qt picks
// for characters the font lacks) and either fits whole, every line at its
// full height, or is shortened: a single line ends in "…", at a word break
// when one fits; a wrapped block keeps the whole lines that fit and ends the
// last of them in "…". A box too low for even one line takes the text at
// the largest size whose line fits. Nothing is left to the painter's clip,
// so the page shows and prints the same thing.

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class QPaintDevice;
class QPainter;

namespace Kernova {

struct FittedLine {
    QString text;
    QPointF baseline;  // start of the line's baseline
    QRectF bounds;     // its advance box: the width it takes, ascent to descent
};

struct FittedText {
    QFont font;  // the font the lines are laid out in (smaller than asked when the box is too low)
    std::vector<FittedLine> lines;
    QRectF bounds;          // the union of the lines' boxes
    bool shortened = false;  // an ellipsis ends the text
};

// Lays `text` out in `font` inside `box`. `flags` takes Qt's alignment flags,
// Qt::TextWordWrap (wrap at word breaks, inside a word only when a word alone
// is wider than the box) and Qt::TextSingleLine; without TextWordWrap the text
// is one line, its line breaks read as spaces.
FittedText fitText(const QFont& font, const QRectF& box, int flags, const QString& text);

// `text` shortened to at most `width`: whole when it fits, else cut at the
// last word break that leaves room for "…", else at the last character that
// does, and ended in "…". Empty when not even "…" fits.
QString elideToWidth(const QFont& font, const QString& text, double width);

// Draws the lines with the painter's pen; the font is set for the drawing and
// put back afterwards.
void drawFitted(QPainter& painter, const FittedText& fitted);

// fitText in the painter's font, drawn; gives what was drawn.
FittedText drawFittedText(QPainter& painter, const QRectF& box, int flags, const QString& text);

// While one lives on a thread, every font text is drawn in (by drawFitted)
// stays resolved for its paint device until it goes. Qt's font cache frees
// the engines of fonts nobody holds when it is over its limit, and a PDF
// writer keeps the engines it embeds, so over a long job the cache stays
// over its limit and the same fonts, with the fallback faces fontconfig
// found for them, are looked up again and again. Held, they are found once.
class FontHold {
public:
    FontHold();
    ~FontHold();
    FontHold(const FontHold&) = delete;
    FontHold& operator=(const FontHold&) = delete;

    void keep(const QFont& font, QPaintDevice* device);
    qsizetype size() const { return m_fonts.size(); }
    // The innermost hold of this thread, or none.
    static FontHold* current();

private:
    QHash<QString, QFont> m_fonts;
    FontHold* m_outer = nullptr;
};

}  // namespace Kernova
