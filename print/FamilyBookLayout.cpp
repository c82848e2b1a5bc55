// The family specimen book: a header, then one row per style over as many
// pages as the family needs; a one-style family gets a character-set page.
#include "print/SpecimenPrintController.h"
#include "print/FittedText.h"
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

// Interface text in its own size, weight and colour. The font has to be set on the painter before
// drawFittedText, which lays the text out in the painter's current font; save and restore keep
// both font and pen from reaching the caller.
void uiText(QPainter& p, double size, bool bold, const QColor& colour, const QRectF& box, int flags,
            const QString& text)
{
    p.save();
    p.setFont(SpecimenPrintController::makeUiFont(size, bold));
    p.setPen(colour);
    drawFittedText(p, box, flags, text);
    p.restore();
}

// A rounded 76 by 18 tag with the style name in capitals. With elide the name is cut at 68, which
// leaves 4 units of air on both sides; without it the only limit is drawFittedText, which shortens
// at the full 76.
void styleTag(QPainter& p, double x, double y, const QString& name, bool elide)
{
    p.save();
    p.setPen(QPen(kRule, 0.6));
    p.setBrush(QColor(QStringLiteral("#F4F4F5")));
    p.drawRoundedRect(QRectF(x, y, 76, 18), 3, 3);
    const QFont font = SpecimenPrintController::makeUiFont(6.8, true);
    p.setFont(font);
    p.setPen(kInk);
    const QString text = elide ? QFontMetricsF(font).elidedText(name.toUpper(), Qt::ElideRight, 68) : name.toUpper();
    drawFittedText(p, QRectF(x, y, 76, 18), Qt::AlignCenter, text);
    p.restore();
}

}  // namespace

// Paints one page of the book. The page's number within its family decides the layout: the first
// page carries the header, and a family of two or more styles gets rows, whose range is worked out
// from that number, so no page depends on another having been painted before it.
void SpecimenPrintController::paintFamilyBook(QPainter& painter, int pageNumber, double W, double H, double m,
                                              bool vectorOutput)
{
    Q_UNUSED(vectorOutput);
    drawPageFooter(painter, pageNumber, m_pageCount, W, H, m);
    painter.save();
    const double cw = W - 2 * m;
    // Rows and blocks measure their free room against this line: with H 842 and m 36 it lies at
    // 788.
    const double bottom = H - m - 18;
    const QString sample =
        m_job.previewText.isEmpty() ? Kernova::kDefaultSpecimenText : m_job.previewText;
    // In a job of several families each page is a page of its own family's book.
    const int b = m_targets.size() < 2 ? pageNumber : m_pageInTarget;
    const qsizetype styleCount = m_styles.size();
    auto rule = [&](double y) {
        painter.save();
        painter.setPen(QPen(kRule, 0.75));
        painter.drawLine(QPointF(m, y), QPointF(W - m, y));
        painter.restore();
    };
    // Settles the name and file of one style. The name falls back to the job's style only on the
    // one-style page; in a list it would label every unnamed row alike, so there the fallback is
    // Regular. The file is looked for under filePath, then localPath, then in the job itself.
    auto resolveStyle = [&](const QVariantMap& entry, bool onePage, QString& name, QString& path) {
        name = entry.value(QStringLiteral("styleName")).toString();
        if (name.isEmpty() && onePage)
            name = m_job.styleName;
        if (name.isEmpty())
            name = QStringLiteral("Regular");
        path = entry.value(QStringLiteral("filePath")).toString();
        if (path.isEmpty())
            path = entry.value(QStringLiteral("localPath")).toString();
        if (path.isEmpty())
            path = m_job.filePath;
    };

    double y0 = m + 20;
    if (b == 1) {
        // The family name stops 100 short of the right margin, clear of the format badge that
        // starts 50 before it.
        drawSpecimenText(painter, QRectF(m, m + 20, cw - 100, 36), m_job.familyName, 28, kLeft, m_job.filePath,
                         m_job.familyName, QString());
        painter.save();
        painter.setPen(QPen(kRule, 0.6));
        painter.setBrush(QColor(QStringLiteral("#F4F4F5")));
        painter.drawRoundedRect(QRectF(W - m - 50, m + 26, 48, 18), 3, 3);
        painter.restore();
        uiText(painter, 7, true, kInk, QRectF(W - m - 50, m + 26, 48, 18), Qt::AlignCenter, m_format);
        uiText(painter, 8, false, kSecondary, QRectF(m, m + 56, cw, 14), kLeft,
               QStringLiteral("Complete Family Hierarchy · %1 %2 Available · %3 Glyphs")
                   .arg(styleCount)
                   .arg(styleCount == 1 ? QStringLiteral("Style") : QStringLiteral("Styles"))
                   .arg(m_glyphCount >= 1 ? QString::number(m_glyphCount) : QStringLiteral("Standard Set")));
        rule(m + 76);
        y0 = m + 88;
    }

    const bool landscape = m_job.orientation != 0;
    // Rows per page. The first page holds two fewer, since its header takes the top. The start of
    // each further page is derived from both numbers, so a page count reckoned with others would
    // lose styles or add empty pages.
    const int firstCapacity = landscape ? 6 : 8;
    const int furtherCapacity = landscape ? 8 : 10;
    if (styleCount >= 2) {
        const int per = b == 1 ? firstCapacity : furtherCapacity;
        // Example in landscape with 20 styles: page 1 shows rows 0 to 5, page 2 rows 6 to 13, and
        // page 3 starts at 6 + 1 * 8 = 14 and is cut at 20.
        const qsizetype start = b == 1 ? 0 : firstCapacity + qsizetype(b - 2) * furtherCapacity;
        const qsizetype end = std::min<qsizetype>(styleCount, start + per);
        // The height is shared out over the page's capacity, not over the rows present, so a
        // part-filled last page keeps the same spacing. With H 842, m 36 and 8 rows from y0 124,
        // 654 / 8 gives 81.75, which is capped at 48.
        const double rh = std::max(38.0, std::min(48.0, (bottom - y0 - 10) / per));
        for (qsizetype i = start; i < end; ++i) {
            QString name;
            QString path;
            resolveStyle(m_styles.at(i).toMap(), false, name, path);
            const double yr = y0 + double(i - start) * rh;
            styleTag(painter, m, yr + (rh - 18) / 2, name, true);
            drawSpecimenText(painter, QRectF(m + 88, yr, cw - 88, rh), sample, 14.5, kLeft, path, m_job.familyName,
                             name);
            painter.save();
            painter.setPen(QPen(QColor(QStringLiteral("#F0F0F2")), 0.5));
            painter.drawLine(QPointF(m, yr + rh - 1), QPointF(W - m, yr + rh - 1));
            painter.restore();
        }
        if (b == 1 && styleCount <= 4) {
            const double ya = y0 + double(std::max<qsizetype>(0, end - start)) * rh + 14;
            // The heading and the two alphabet lines reach down to ya + 78, so less than 80 leaves
            // the whole atlas out.
            if (bottom - ya >= 80) {
                rule(ya);
                uiText(painter, 6.8, true, kLabel, QRectF(m, ya + 12, cw, 12), kLeft,
                       QStringLiteral("FAMILY CHARACTER ATLAS"));
                // The atlas shows the job's own file, whatever style the rows above end with.
                auto text = [&](const QRectF& r, const QString& t, double size, int flags) {
                    drawSpecimenText(painter, r, t, size, flags, m_job.filePath, m_job.familyName, QString());
                };
                text(QRectF(m, ya + 28, cw, 24), QStringLiteral("A B C D E F G H I J K L M N O P Q R S T U V W X Y Z"),
                     17, kLeft);
                text(QRectF(m, ya + 56, cw, 22),
                     QStringLiteral("a b c d e f g h i j k l m n o p q r s t u v w x y z · 0 1 2 3 4 5 6 7 8 9"), 15,
                     kLeft);
                if (bottom - (ya + 84) >= 36)
                    text(QRectF(m, ya + 84, cw, bottom - ya - 84),
                         sampleTextLine(kDefaultSampleText)
                             + QStringLiteral(" Every weight in this family maintains "
                                              "rigorous metric harmony and typographic optical balance."),
                         10.5, kLeftTop | Qt::TextWordWrap);
            }
        }
    } else {
        QString name;
        QString path;
        // An empty style list passes an empty map, so name and file then come from the job.
        resolveStyle(m_styles.isEmpty() ? QVariantMap() : m_styles.first().toMap(), true, name, path);
        auto text = [&](const QRectF& r, const QString& t, double size, int flags = kLeft) {
            drawSpecimenText(painter, r, t, size, flags, path, m_job.familyName, name);
        };
        styleTag(painter, m, y0 + 11, name, false);
        text(QRectF(m + 88, y0, cw - 88, 40), sample, 14.5);
        rule(y0 + 40);
        uiText(painter, 6.8, true, kLabel, QRectF(m, y0 + 56, cw, 12), kLeft,
               QStringLiteral("CHARACTER SET & NUMERICAL GLYPHS"));
        text(QRectF(m, y0 + 72, cw, 26), QStringLiteral("A B C D E F G H I J K L M N O P Q R S T U V W X Y Z"), 18);
        text(QRectF(m, y0 + 102, cw, 24), QStringLiteral("a b c d e f g h i j k l m n o p q r s t u v w x y z"), 16);
        text(QRectF(m, y0 + 130, cw, 22), QStringLiteral("0 1 2 3 4 5 6 7 8 9 · ! ? @ # $ % & * ( ) - + = /"), 15);
        rule(y0 + 158);
        uiText(painter, 6.8, true, kLabel, QRectF(m, y0 + 170, cw, 12), kLeft,
               QStringLiteral("EDITORIAL SCALE & READING SPECIMEN"));
        text(QRectF(m, y0 + 186, cw, 36), sample, 26);
        text(QRectF(m, y0 + 226, cw, 24),
             sampleTextLine(kPackMyBoxText) + u' ' + sampleTextLine(kVexinglyQuickText), 16);
        // The paragraph takes all the height left above bottom and wraps in it; with under 40
        // units it is dropped, not squeezed.
        if (bottom - (y0 + 254) >= 40)
            text(QRectF(m, y0 + 254, cw, bottom - y0 - 254),
                 QStringLiteral("Typography is the art and technique of arranging type to make written language "
                                "legible, readable and appealing when displayed. The arrangement of type involves "
                                "selecting typefaces, point sizes, line lengths, line-spacing, and letter-spacing, "
                                "adjusting the space between pairs of letters."),
                 10.5, kLeftTop | Qt::TextWordWrap);
    }
    painter.restore();
}

}  // namespace Kernova
