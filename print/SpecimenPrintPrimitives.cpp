// Drawing routines every page layout shares: the footer, text in the target
// font (colour fonts through the colour renderer, with a monochrome
// fallback), the colour-text renderer with its cache, and the fonts.
#include "print/SpecimenPrintController.h"

#include "platform/Logger.h"
#include "print/OutlineText.h"
#include "print/PrintCatalog.h"
#include "render/LayoutRasterizer.h"
#include "render/SkiaEngine.h"
#include "render/ApplicationFontFile.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Kernova {

namespace {

const QColor kInk(QStringLiteral("#1D1D1F"));
const QColor kSecondary(QStringLiteral("#6E6E73"));
const QColor kRule(QStringLiteral("#E5E5E5"));

constexpr int kWordWrap = 4096;

// Whether any pixel of a rendered text carries ink. A colour font without
// glyphs for a text (Latin letters in an emoji font) renders an empty
// picture, which is treated as no rendering so the text falls back to a font
// that has the letters.
bool hasInk(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 0)
                return true;
    }
    return false;
}

void logLine(const char* level, const QString& message)
{
    Logger::getInstance().log(level, message.toStdString());
}

}  // namespace

QFont SpecimenPrintController::makeUiFont(double sizePt, bool bold)
{
    QFont font(QStringLiteral("Plus Jakarta Sans"));
    font.setPixelSize(std::max(1, int(std::lround(sizePt))));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

void SpecimenPrintController::drawPageFooter(QPainter& painter, int pageNumber, int pageCount, double widthPt,
                                             double heightPt, double marginPt)
{
    painter.save();
    const double y = heightPt - marginPt - 14;
    painter.setPen(QPen(kRule, 0.75, Qt::SolidLine));
    painter.drawLine(QPointF(marginPt, y), QPointF(widthPt - marginPt, y));

    QString left = m_job.showWatermark ? QStringLiteral("KERNOVA SPECIMEN · ") : QString();
    if (m_job.printScope == 3 && m_targets.size() >= 2) {
        left += QStringLiteral("%1 SELECTED TYPEFACES · CATALOG").arg(m_targets.size());
    } else {
        left += QStringLiteral("%1 · %2").arg(m_job.familyName, m_format);
        if (m_job.printScope != 3 && m_glyphCount >= 1)
            left += QStringLiteral(" · %1 GLYPHS").arg(m_glyphCount);
    }
    const QRectF box(marginPt, y + 2, widthPt - 2 * marginPt, 14);
    painter.setFont(makeUiFont(7.5, false));
    painter.setPen(kSecondary);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, left.toUpper());
    painter.setFont(makeUiFont(7.5, true));
    painter.setPen(kInk);
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("PAGE %1 OF %2").arg(pageNumber).arg(pageCount));
    painter.restore();
}

QFont SpecimenPrintController::resolvePrintFont(const QString& fontPath, const QString& family, double sizePt,
                                                 const QString& styleName, int weight, bool italic,
                                                 const QString& axisQuery)
{
    Q_UNUSED(axisQuery);  // Qt 6.4 fonts take no axes; see drawMonochrome for how axes reach the page.
    const QString cacheKey = QStringLiteral("%1\n%2\n%3\n%4\n%5\n%6")
                                 .arg(fontPath, family, styleName)
                                 .arg(sizePt)
                                 .arg(weight)
                                 .arg(italic ? 1 : 0);
    if (const auto hit = m_printFontCache.constFind(cacheKey); hit != m_printFontCache.constEnd())
        return *hit;

    const QString path = normalizeFontFilePath(fontPath);
    QString registered;
    if (const auto known = m_registeredFamilies.constFind(path); known != m_registeredFamilies.constEnd()) {
        registered = *known;
    } else {
        const bool exists = !path.isEmpty() && QFileInfo(path).isFile();
        if (m_catalog && exists)
            registered = m_catalog->registerApplicationFont(path);
        if (registered.isEmpty() && exists) {
            const int id = addApplicationFontFile(path);
            if (id != -1) {
                const QStringList families = QFontDatabase::applicationFontFamilies(id);
                if (!families.isEmpty())
                    registered = families.first();
            }
        }
        // Registered once per file for the run, as the catalogue does.
        m_registeredFamilies.insert(path, registered);
    }
    QString requested = family.trimmed();
    if (requested.size() >= 2
        && ((requested.startsWith(QLatin1Char('"')) && requested.endsWith(QLatin1Char('"')))
            || (requested.startsWith(QLatin1Char('\'')) && requested.endsWith(QLatin1Char('\''))))) {
        requested = requested.mid(1, requested.size() - 2).trimmed();
    }

    const int s = std::max(1, int(std::lround(sizePt)));
    // QFont::exactMatch is unreliable over fontconfig; what the database
    // actually picked is read back through QFontInfo.
    auto picked = [](const QFont& font, const QString& family, const QString& style) {
        const QFontInfo info(font);
        return info.family().compare(family, Qt::CaseInsensitive) == 0
               && info.styleName().compare(style, Qt::CaseInsensitive) == 0;
    };
    QFont chosen;
    bool found = false;
    auto tryFamily = [&](const QString& f, const QString& fileStyle, bool anyMatch) {
        QStringList wanted;
        if (!styleName.isEmpty())
            wanted << styleName;
        // The registered file's own style: the face of exactly this file.
        if (!fileStyle.isEmpty())
            wanted << fileStyle;
        wanted << QStringLiteral("Regular");
        for (const QString& style : std::as_const(wanted)) {
            QFont font = QFontDatabase::font(f, style, s);
            if (picked(font, f, style)) {
                chosen = font;
                return true;
            }
        }
        if (QFontDatabase::hasFamily(f)) {
            const QStringList styles = QFontDatabase::styles(f);
            if (!styles.isEmpty()) {
                chosen = QFontDatabase::font(f, styles.first(), s);
                return true;
            }
        }
        QFont plain(f);
        chosen = plain;
        return anyMatch || QFontInfo(plain).family().compare(f, Qt::CaseInsensitive) == 0;
    };
    if (!registered.isEmpty()) {
        const QRawFont raw(path, s);
        found = tryFamily(registered, raw.isValid() ? raw.styleName() : QString(), false);
    }
    if (!found && !requested.isEmpty())
        found = tryFamily(requested, QString(), true);
    if (chosen.family().isEmpty())
        chosen = QFont(QStringLiteral("Plus Jakarta Sans"));
    chosen.setPixelSize(s);
    if (weight >= 0)
        chosen.setWeight(QFont::Weight(weight));
    if (italic)
        chosen.setStyle(QFont::StyleItalic);
    m_printFontCache.insert(cacheKey, chosen);
    return chosen;
}


// Monochrome target-font text. At the default axes it is real text through
// QFont (searchable, the font embedded in a PDF). Qt 6.4 cannot set axes on a
// QFont, so text at other axis values is drawn as outlines at those design
// coordinates: vector in a PDF, but not extractable as text.
void SpecimenPrintController::drawMonochrome(QPainter& painter, const QRectF& rect, const QString& text,
                                             double sizePt, int flags, const QString& path, const QString& family,
                                             const QString& style)
{
    painter.save();
    const AxisSettings axes = parseAxisQuery(m_job.axisQuery);
    if (!axes.isEmpty() && axesDifferFromDefaults(path, axes)) {
        const QPainterPath outlines = outlineTextPath(path, text, std::lround(sizePt), axes, rect, flags);
        if (!outlines.isEmpty()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kInk);
            painter.drawPath(outlines);
            painter.restore();
            return;
        }
    }
    painter.setFont(resolvePrintFont(path, family, sizePt, style));
    painter.setPen(kInk);
    painter.drawText(rect, flags, text);
    painter.restore();
}

void SpecimenPrintController::drawSpecimenText(QPainter& painter, const QRectF& rect, const QString& text,
                                               double sizePt, int flags, const QString& fontPath,
                                               const QString& family, const QString& style)
{
    if (text.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    const QString path = normalizeFontFilePath(fontPath.isEmpty() ? m_job.filePath : fontPath);
    const QString fam = family.isEmpty() ? m_job.familyName : family;
    const QString sty = style.isEmpty() ? m_job.styleName : style;
    const bool colour = fontPath.isEmpty() ? m_job.isColor : isColorFile(path);
    if (!colour) {
        drawMonochrome(painter, rect, text, sizePt, flags, path, fam, sty);
        return;
    }
    const bool wrapped = (flags & kWordWrap) != 0 || text.contains(QLatin1Char('\n'));
    if (!wrapped) {
        const int pixelHeight = std::clamp(int(std::lround(rect.height() * 2.5)), 64, 600);
        const QImage image = renderColorTextImage(path, text, pixelHeight, 0);
        if (image.isNull()) {
            logLine("WARN", QStringLiteral("[SpecimenColor] NULL color image for text '%1' (%2) -> fallback to "
                                           "monochrome QPainter::drawText")
                                .arg(text, path));
            drawMonochrome(painter, rect, text, sizePt, flags, path, fam, sty);
            return;
        }
        double w = rect.height() * image.width() / image.height();
        double h = rect.height();
        if (rect.width() < w) {
            w = rect.width();
            h = w * image.height() / image.width();
        }
        double x = rect.x();
        double y = rect.y();
        if (flags & Qt::AlignHCenter)
            x += (rect.width() - w) / 2;
        else if (flags & Qt::AlignRight)
            x = rect.right() - w;
        if (flags & Qt::AlignVCenter)
            y += (rect.height() - h) / 2;
        else if (flags & Qt::AlignBottom)
            y = rect.bottom() - h;
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(x, y, w, h), image);
        painter.restore();
        return;
    }
    const int wrapWidthPx = int(std::lround(rect.width() * 2.5));
    const int pixelHeight = std::clamp(int(std::lround(sizePt * 2.5 / double(0.7f))), 20, 400);
    const QImage image = renderColorTextImage(path, text, pixelHeight, wrapWidthPx);
    if (image.isNull()) {
        drawMonochrome(painter, rect, text, sizePt, flags, path, fam, sty);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(rect.x(), rect.y(), rect.width(), std::min(rect.height(), image.height() / 2.5)), image);
    painter.restore();
}

QImage SpecimenPrintController::renderColorTextImage(const QString& fontPath, const QString& text, int pixelHeight,
                                                     int wrapWidthPx)
{
    const QString path = normalizeFontFilePath(fontPath);
    if (path.isEmpty() || text.isEmpty())
        return {};
    const int px = pixelHeight < 1 ? 72 : pixelHeight;
    const QString key = QStringLiteral("%1_%2_%3_%4").arg(path, text).arg(px).arg(wrapWidthPx);
    if (const QImage* hit = m_colorTextCache.object(key))
        return *hit;  // a null image: the font draws no ink for this text

    auto store = [this, &key](const QImage& image) {
        const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes());
        if (cost <= m_colorTextCache.maxCost())
            m_colorTextCache.insert(key, new QImage(image), cost);
    };

    if (m_colorRenderer) {
        const QImage image = m_colorRenderer(path, text, px, wrapWidthPx);
        if (!image.isNull())
            store(image);
        return image;
    }

    // This platform's renderer: the layout rasteriser (FreeType, HarfBuzz,
    // colour glyph tables), then the optional colour library.
    const LayoutRasterizer::RenderResult result = renderSpecimenLayout(
        path, text, px, wrapWidthPx, 0, kInk, 1.35f, 0, false, QColor(), false);
    const bool inkless = result.usedLayout && !result.image.isNull() && !hasInk(result.image);
    if (result.usedLayout && !result.image.isNull() && !inkless) {
        store(result.image);
        logLine("INFO", QStringLiteral("[SpecimenColor] Layout rasteriser rendered: '%1' (%2x%3, wrap=%4) for %5")
                            .arg(text)
                            .arg(result.image.width())
                            .arg(result.image.height())
                            .arg(wrapWidthPx)
                            .arg(path));
        return result.image;
    }
    logLine("WARN", QStringLiteral("[SpecimenColor] Layout rasteriser failed to render: '%1' for %2 (usedLayout=%3, "
                                   "isNull=%4)")
                        .arg(text, path)
                        .arg(result.usedLayout ? 1 : 0)
                        .arg(result.image.isNull() ? 1 : 0));
    const QImage image = SkiaEngine::instance().renderSpecimen(path, text, px, wrapWidthPx, 0, kInk, QString());
    if (image.isNull() || !hasInk(image)) {
        // A renderer that failed is asked again next time; a font that has no
        // ink for the text gives the same answer every time, so that answer
        // is kept (as a null image) and the text goes to the fallback at once.
        if (inkless)
            m_colorTextCache.insert(key, new QImage(), 1);
        return {};
    }
    store(image);
    logLine("INFO", QStringLiteral("[SpecimenColor] Skia rendered: '%1' (%2x%3, wrap=%4) for %5")
                        .arg(text)
                        .arg(image.width())
                        .arg(image.height())
                        .arg(wrapWidthPx)
                        .arg(path));
    return image;
}

}  // namespace Kernova
