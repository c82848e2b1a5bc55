// The catalogue: a directory of font cards with a summary box, or a single
// featured-typeface page for a catalogue of one font.
#include "print/SpecimenPrintController.h"
#include "print/FittedText.h"
#include "render/SpecimenTextChoice.h"
#include "render/SpecimenRequest.h"


#include <QPainter>

#include <algorithm>

namespace Kernova {

namespace {

const QColor kInk(QStringLiteral("#1D1D1F"));
const QColor kSecondary(QStringLiteral("#6E6E73"));
const QColor kLabel(QStringLiteral("#8E8E93"));
const QColor kRule(QStringLiteral("#E5E5E5"));
constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
// Wrapped text starts at the top of its box; with kLeft the block would be centred vertically.
constexpr int kLeftTop = Qt::AlignLeft | Qt::AlignTop;

// Saving and restoring the painter keeps the pen and brush set here from leaking into the caller's
// next drawing.
void roundedBox(QPainter& p, const QRectF& r, double radius, double outline, const QColor& fill)
{
    p.save();
    p.setPen(QPen(kRule, outline));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

void uiText(QPainter& p, double size, bool bold, const QColor& colour, const QRectF& box, int flags,
            const QString& text)
{
    p.save();
    p.setFont(SpecimenPrintController::makeUiFont(size, bold));
    p.setPen(colour);
    drawFittedText(p, box, flags, text);
    p.restore();
}

// The summary box: a title line and a line of figures with their padding.
constexpr double kSummaryHeight = 54;

// A missing key gives an empty string, which the fallbacks for format, path and category test for.
QString entryText(const QVariantMap& e, const char* key) { return e.value(QLatin1String(key)).toString(); }

}  // namespace

// The factor that lets a full page of cards end at bottomLimit, never above 1. A card is 108 high
// with a gap of 10 below it, and the last card needs no gap: six cards take 118 * 6 - 10 = 698.
// With contentTop 74 and bottomLimit 720 the factor is 646 / 698, about 0.93. perPage must be at
// least 1.
double catalogCardScale(int perPage, double contentTop, double bottomLimit)
{
    const double needed = 118.0 * perPage - 10.0;
    return std::min(1.0, (bottomLimit - contentTop) / needed);
}

// Draws one page, with pageNumber counted from 1. The footer comes first; then a catalogue of one
// font takes the featured page and returns, and any other draws its share of cards with the
// summary box below them where there is room.
void SpecimenPrintController::paintCatalog(QPainter& painter, int pageNumber, double W, double H, double m,
                                           bool vectorOutput)
{
    Q_UNUSED(vectorOutput);
    drawPageFooter(painter, pageNumber, m_pageCount, W, H, m);
    painter.save();
    const double cw = W - 2 * m;
    // The content lies between T and Z: a page 792 high with margins of 54 gives T = 74 and Z =
    // 720. The 18 units above the bottom margin keep it clear of the footer.
    const double T = m + 20;
    const double Z = H - m - 18;
    const QString sample =
        m_job.previewText.isEmpty() ? Kernova::kDefaultSpecimenText : m_job.previewText;
    auto label = [&](double y, const QString& text) { uiText(painter, 6.8, true, kLabel, QRectF(m, y, cw, 12), kLeft, text); };
    auto rule = [&](double y) {
        painter.save();
        painter.setPen(QPen(kRule, 0.75));
        painter.drawLine(QPointF(m, y), QPointF(W - m, y));
        painter.restore();
    };

    if (m_targets.size() == 1) {
        const QVariantMap e = m_targets.first().toMap();
        QString family = entryText(e, "family");
        // With a single font the job's own family and path can stand in for what the entry lacks.
        if (family.isEmpty())
            family = m_job.familyName;
        QString format = entryText(e, "format");
        if (format.isEmpty())
            format = QStringLiteral("OTF");
        QString path = entryText(e, "filePath");
        if (path.isEmpty())
            path = entryText(e, "localPath");
        if (path.isEmpty())
            path = m_job.filePath;
        // Draws in the featured font itself. It captures path and family by reference, so both
        // must have their final values before the first call.
        auto text = [&](const QRectF& r, const QString& t, double size, int flags = kLeft) {
            drawSpecimenText(painter, r, t, size, flags, path, family, QString());
        };
        roundedBox(painter, QRectF(m, T, cw, 80), 4, 0.75, Qt::white);
        // The name's box ends at W - m - 104, which leaves 48 units before the format badge at W -
        // m - 56.
        text(QRectF(m + 16, T + 12, cw - 120, 32), family, 24);
        roundedBox(painter, QRectF(W - m - 56, T + 16, 42, 18), 2, 0.5, QColor(QStringLiteral("#F4F4F5")));
        uiText(painter, 7, true, kSecondary, QRectF(W - m - 56, T + 16, 42, 18), Qt::AlignCenter, format);
        uiText(painter, 8, false, kLabel, QRectF(m + 16, T + 48, cw - 32, 16), kLeft,
               QStringLiteral("Featured Typeface Specimen · Standard Character Set"));
        label(T + 92, QStringLiteral("SPECIMEN HIERARCHY & SIZES"));
        // Only this largest line shows the job's sample; the three smaller ones have fixed texts.
        // The offsets from T down to the second rule are fixed and do not shrink with the page.
        text(QRectF(m, T + 108, cw, 40), sample, 32);
        text(QRectF(m, T + 154, cw, 28), sampleTextLine(kPackMyBoxText), 22);
        text(QRectF(m, T + 188, cw, 22), sampleTextLine(kVexinglyQuickText), 16);
        text(QRectF(m, T + 216, cw, 18), sampleTextLine(kQuickBrownFoxText), 13);
        rule(T + 242);
        label(T + 254, QStringLiteral("FULL CHARACTER ATLAS"));
        text(QRectF(m, T + 270, cw, 24), QStringLiteral("A B C D E F G H I J K L M N O P Q R S T U V W X Y Z"), 17);
        text(QRectF(m, T + 298, cw, 22), QStringLiteral("a b c d e f g h i j k l m n o p q r s t u v w x y z"), 15);
        text(QRectF(m, T + 324, cw, 20), QStringLiteral("0 1 2 3 4 5 6 7 8 9 · ! ? @ # $ % & * ( ) - + = /"), 14);
        rule(T + 350);
        // The passage is the one part that depends on the height left. At the limit of 40 its text
        // box, which starts 16 below the heading, is still 24 high; with less room both heading
        // and text are left out.
        if (Z - (T + 362) >= 40) {
            label(T + 362, QStringLiteral("EDITORIAL READING PASSAGE"));
            text(QRectF(m, T + 378, cw, Z - T - 378),
                 QStringLiteral("Typography is the visual component of the written word. A beautifully crafted "
                                "typeface bridges the gap between language and form, conveying emotion, authority, "
                                "and tone. Each glyph is proportioned with exquisite optical precision to deliver "
                                "clarity and elegance across print and digital media alike."),
                 10.5, kLeftTop | Qt::TextWordWrap);
        }
        // This early return needs its own restore to balance the save at the top of the method.
        painter.restore();
        return;
    }

    const int per = m_job.orientation == 0 ? 6 : 4;
    // With six cards a page and 14 fonts, page 3 starts at index 12 and ends at 14, so it shows
    // two cards. An empty list gives 0 for both, and the summary box then stands at the top.
    const qsizetype start = qsizetype(pageNumber - 1) * per;
    const qsizetype end = std::min<qsizetype>(m_targets.size(), start + per);
    // A full page of cards must end above the footer: on the smaller papers
    // with the larger margins the pitch and the cards' offsets shrink.
    const double f = catalogCardScale(per, T, Z);
    // One card and the gap below it. Offsets inside a card are multiplied by f as well, but the
    // small text boxes and the badge keep their heights: the last line, 14 high at 86 * f, stays
    // inside a card of 108 * f as long as f is at least about 0.64.
    const double pitch = 118 * f;
    for (qsizetype i = start; i < end; ++i) {
        const QVariantMap e = m_targets.at(i).toMap();
        const QString family = entryText(e, "family");
        QString format = entryText(e, "format");
        if (format.isEmpty())
            format = QStringLiteral("OTF");
        // The job's own path is no fallback here, because each entry stands for a different font.
        QString path = entryText(e, "filePath");
        if (path.isEmpty())
            path = entryText(e, "localPath");
        QString category = entryText(e, "category");
        if (category.isEmpty())
            category = QStringLiteral("Standard");
        // A missing count reads as 0, and the line at the foot of the card then says "Standard
        // Set" in place of a number.
        const int glyphs = e.value(QStringLiteral("glyphCount")).toInt();
        const double yc = T + double(i - start) * pitch;
        roundedBox(painter, QRectF(m, yc, cw, 108 * f), 4, 0.75, Qt::white);
        drawSpecimenText(painter, QRectF(m + 12, yc + 8 * f, cw - 90, 22 * f), family, 16.5, kLeft, path, family,
                         QString());
        roundedBox(painter, QRectF(W - m - 52, yc + 10 * f, 40, 16), 2, 0.5, QColor(QStringLiteral("#F4F4F5")));
        uiText(painter, 6.8, true, kSecondary, QRectF(W - m - 52, yc + 10 * f, 40, 16), Qt::AlignCenter, format);
        // A sample nobody chose is the card's own: the stock text, or the
        // font's own characters when it lacks some of it.
        const QString cardSample = m_job.sampleChosen ? sample : coveredSpecimenText(path, sample);
        drawSpecimenText(painter, QRectF(m + 12, yc + 33 * f, cw - 24, 22 * f), cardSample, 15, kLeft, path, family,
                         QString());
        const QRectF alphabetBox(m + 12, yc + 57 * f, cw - 24, 14);
        const QString alphabet = QStringLiteral("A B C D E F G H I J K L M N O P Q R S T U V W X Y Z · 0 1 2 3 4 5 6 7 8 9");
        painter.save();
        // A file that isColorFile accepts is drawn the same way as the sample above. For the
        // others the font is set directly, so that the alphabet can take the secondary grey.
        if (isColorFile(path)) {
            drawSpecimenText(painter, alphabetBox, alphabet, 9, kLeft, path, family, QString());
        } else {
            painter.setFont(resolvePrintFont(path, family, 9, QString()));
            painter.setPen(kSecondary);
            drawFittedText(painter, alphabetBox, kLeft, alphabet);
        }
        painter.setPen(QPen(QColor(QStringLiteral("#F0F0F2")), 0.6));
        painter.drawLine(QPointF(m + 12, yc + 82 * f), QPointF(W - m - 12, yc + 82 * f));
        painter.restore();
        // Passing the three strings to one arg() call replaces them in a single pass, so a "%1"
        // inside a category is printed as it is.
        uiText(painter, 6.8, false, kLabel, QRectF(m + 12, yc + 86 * f, cw - 24, 14), kLeft,
               QStringLiteral("%1 · %2 · %3 Glyphs")
                   .arg(format, category, glyphs < 1 ? QStringLiteral("Standard Set") : QString::number(glyphs)));
    }
    // The place where the next card would start, so the gap below the last card also separates the
    // summary box from it.
    const double ys = T + double(end - start) * pitch;
    // 60 is the height of the box, 54, and 6 to spare. The test runs on each page, not just the
    // last. A full page with f below 1 fails it: six cards put ys at T + 708 * f, while Z is T +
    // 698 * f.
    if (Z - ys >= 60) {
        // The box holds its two lines, not the rest of the page.
        roundedBox(painter, QRectF(m, ys, cw, kSummaryHeight), 4, 0.75, QColor(QStringLiteral("#FAFAFA")));
        const QString& name = m_job.collectionName;
        // A name the user would recognise goes into the title in capitals, so "Logos" gives "LOGOS
        // · CATALOG DIRECTORY SUMMARY". An empty name or one of the two general ones gives the
        // number of fonts instead, counted over the whole catalogue and not this page.
        const QString title = !name.isEmpty() && name != QLatin1String("Selected Fonts")
                                      && name != QLatin1String("Typeface Selection Catalog")
                                  ? QStringLiteral("%1 · CATALOG DIRECTORY SUMMARY").arg(name.toUpper())
                                  : QStringLiteral("SELECTION CATALOG SUMMARY · %1 TYPEFACES").arg(m_targets.size());
        uiText(painter, 8, true, kInk, QRectF(m + 14, ys + 12, cw - 28, 16), kLeft, title);
        uiText(painter, 7.2, false, kSecondary, QRectF(m + 14, ys + 30, cw - 28, 14), kLeft,
               QStringLiteral("Total Typefaces Cataloged: %1 · Typeset at 72 DPI PostScript Vector Standard · Kernova")
                   .arg(m_targets.size()));
    }
    painter.restore();
}

}  // namespace Kernova
