// The glyph atlas: the glyphs of one font as a grid of equal cells, each
// with its code underneath, page after page.
#include "print/SpecimenPrintController.h"
#include "print/FittedText.h"

#include <QPainter>

#include <algorithm>

namespace Kernova {

void SpecimenPrintController::paintGlyphAtlas(QPainter& painter, int pageNumber, double W, double H, double m,
                                              bool vectorOutput)
{
    Q_UNUSED(vectorOutput);
    drawPageFooter(painter, pageNumber, m_pageCount, W, H, m);
    painter.save();
    const bool dense = m_job.layoutPreset == 2;
    const int cols = dense ? 12 : 10;
    const int rows = dense ? 16 : 12;
    const int per = cols * rows;
    // In a job of several fonts each page is a page of its own font's grid.
    const int gridPage = m_targets.size() < 2 ? pageNumber : m_pageInTarget;
    const qsizetype start = qsizetype(gridPage - 1) * per;
    const qsizetype end = std::min<qsizetype>(m_glyphs.size(), start + per);
    const double cwd = (W - 2 * m) / cols;
    const double ch = (H - 2 * m - 40) / rows;
    const double gs = std::max(12.0, std::min(26.0, 0.44 * ch));
    const QFont caption = makeUiFont(5.5, false);
    for (qsizetype k = 0; k < end - start; ++k) {
        const QVariantMap entry = m_glyphs.at(start + k).toMap();
        const double x = m + double(k % cols) * cwd;
        const double y = m + 20 + double(k / cols) * ch;
        painter.setPen(QPen(QColor(QStringLiteral("#ECECEC")), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(x, y, cwd, ch));
        drawSpecimenText(painter, QRectF(x, y + 2, cwd, ch - 12), entry.value(QStringLiteral("char")).toString(), gs,
                         Qt::AlignCenter);
        painter.setFont(caption);
        painter.setPen(QColor(QStringLiteral("#8E8E93")));
        drawFittedText(painter, QRectF(x, y + ch - 10, cwd, 8), Qt::AlignCenter, entry.value(QStringLiteral("hex")).toString());
    }
    painter.restore();
}

}  // namespace Kernova
