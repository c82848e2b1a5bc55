// Drawing routines every page layout shares: the footer, text in the target
// font (colour fonts through the colour renderer, with a monochrome
// fallback), the colour-text renderer with its cache, and the fonts.
#include "print/SpecimenPrintController.h"
#include "print/FittedText.h"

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
#include <QFontMetricsF>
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
    // The page number stays whole; the left text takes the rest of the line.
    painter.setFont(makeUiFont(7.5, true));
    painter.setPen(kInk);
    const FittedText number = drawFittedText(painter, box, Qt::AlignRight | Qt::AlignVCenter,
                                             QStringLiteral("PAGE %1 OF %2").arg(pageNumber).arg(pageCount));
    QRectF leftBox = box;
    if (!number.lines.empty())
        leftBox.setRight(number.bounds.left() - 12);
    painter.setFont(makeUiFont(7.5, false));
    painter.setPen(kSecondary);
    drawFittedText(painter, leftBox, Qt::AlignLeft | Qt::AlignVCenter, left.toUpper());
    painter.restore();
}

QFont SpecimenPrintController::resolvePrintFont(const QString& fontPath, const QString& family, double sizePt,
                                                 const QString& styleName, int weight, bool italic,
                                                 const QString& axisQuery)
{
    Q_UNUSED(axisQuery);  // Qt 6.4 fonts take no axes; see drawMonochrome for how axes reach the page.
    // The face is chosen once per file, family and style, at one probe size:
    // every candidate the choice looks at loads a font engine, and engines
    // are made anew for every size. Sizes then only change the pixel size.
    const int pixels = std::max(1, int(std::lround(sizePt)));
    const QString cacheKey = QStringLiteral("%1\n%2\n%3\n%4\n%5")
                                 .arg(fontPath, family, styleName)
                                 .arg(weight)
                                 .arg(italic ? 1 : 0);
    if (const auto hit = m_printFontCache.constFind(cacheKey); hit != m_printFontCache.constEnd()) {
        QFont sized = *hit;
        sized.setPixelSize(pixels);
        return sized;
    }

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
    // A style label no family lists chooses the same face as none: such
    // labels share one choice.
    QString label = styleName;
    if (!label.isEmpty() && !QFontDatabase::styles(registered).contains(label, Qt::CaseInsensitive)
        && !QFontDatabase::styles(requested).contains(label, Qt::CaseInsensitive))
        label.clear();
    const QString choiceKey =
        QStringLiteral("%1\n%2\n\x01%3\n%4\n%5").arg(fontPath, family, label).arg(weight).arg(italic ? 1 : 0);
    if (const auto hit = m_printFontCache.constFind(choiceKey); hit != m_printFontCache.constEnd()) {
        QFont sized = *hit;  // copied before the insertion below may move the entries
        m_printFontCache.insert(cacheKey, sized);
        sized.setPixelSize(pixels);
        return sized;
    }

    const int s = 12;  // the probe size
    // QFont::exactMatch is unreliable over fontconfig; what the database
    // actually picked is read back through QFontInfo.
    // A family several foundries provide reads back as "Family [Foundry]".
    auto picked = [](const QFont& font, const QString& family, const QString& style) {
        const QFontInfo info(font);
        QString got = info.family();
        if (got.endsWith(QLatin1Char(']')) && got.lastIndexOf(QStringLiteral(" [")) > 0)
            got.truncate(got.lastIndexOf(QStringLiteral(" [")));
        return got.compare(family, Qt::CaseInsensitive) == 0
               && info.styleName().compare(style, Qt::CaseInsensitive) == 0;
    };
    QFont chosen;
    bool found = false;
    auto tryFamily = [&](const QString& f, const QString& fileStyle, bool anyMatch) {
        QStringList wanted;
        if (!label.isEmpty())
            wanted << label;
        // The registered file's own style: the face of exactly this file.
        if (!fileStyle.isEmpty())
            wanted << fileStyle;
        wanted << QStringLiteral("Regular");
        // Only styles the database lists for the family are tried: each try
        // loads a font engine, and fontconfig makes each one slowly.
        const QStringList listed = QFontDatabase::styles(f);
        for (const QString& style : std::as_const(wanted)) {
            if (!listed.contains(style, Qt::CaseInsensitive))
                continue;
            QFont font = QFontDatabase::font(f, style, s);
            if (picked(font, f, style)) {
                chosen = font;
                return true;
            }
        }
        if (!listed.isEmpty()) {
            chosen = QFontDatabase::font(f, listed.first(), s);
            return true;
        }
        QFont plain(f);
        chosen = plain;
        return anyMatch || QFontInfo(plain).family().compare(f, Qt::CaseInsensitive) == 0;
    };
    if (!registered.isEmpty()) {
        // The file's own style, read once per file (not once per size and label).
        auto style = m_fileStyles.constFind(path);
        if (style == m_fileStyles.constEnd()) {
            const QRawFont raw(path, 12);
            style = m_fileStyles.insert(path, raw.isValid() ? raw.styleName() : QString());
        }
        found = tryFamily(registered, *style, false);
    }
    if (!found && !requested.isEmpty())
        found = tryFamily(requested, QString(), true);
    if (chosen.family().isEmpty())
        chosen = QFont(QStringLiteral("Plus Jakarta Sans"));
    if (weight >= 0)
        chosen.setWeight(QFont::Weight(weight));
    if (italic)
        chosen.setStyle(QFont::StyleItalic);
    chosen.setPixelSize(pixels);
    m_printFontCache.insert(cacheKey, chosen);
    m_printFontCache.insert(choiceKey, chosen);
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
    drawFittedText(painter, rect, flags, text);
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
    // Text a colour face has no colour ink for goes in the studio face: the
    // colour face as a plain font would draw nothing (or, in a PDF, bitmaps
    // the writer cannot embed), and Qt would put a face of its own choosing
    // in its place.
    auto drawInStudioFace = [&] {
        painter.save();
        painter.setFont(makeUiFont(sizePt, false));
        painter.setPen(kInk);
        drawFittedText(painter, rect, flags, text);
        painter.restore();
    };
    if (!drawColourText(&painter, rect, text, sizePt, flags, path))
        drawInStudioFace();
}

namespace {

// Characters a text engine draws with no glyph of their own: joiners,
// variation selectors and tag characters stay with their neighbour.
bool joinsNeighbour(char32_t c)
{
    return c == 0x200D || c == 0x20E3 || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0020 && c <= 0xE007F)
           || (c >= 0x1F3FB && c <= 0x1F3FF);
}

// The smallest rectangle holding every inked pixel of a picture.
QRect inkBounds(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int left = argb.width(), right = -1, top = argb.height(), bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

bool SpecimenPrintController::colourFaceMaps(const QString& path, const QString& run)
{
    auto it = m_colourFaces.find(path);
    if (it == m_colourFaces.end())
        it = m_colourFaces.insert(path, QRawFont(path, 16));
    if (!it->isValid())
        return true;  // no character map to ask: the colour renderer decides
    for (const char32_t c : run.toUcs4())
        if (!joinsNeighbour(c) && !it->supportsCharacter(c))
            return false;
    return true;
}

// Colour text laid out as monochrome text is: at its stated size, wrapped
// at word breaks inside its box (one line unless wrapping is asked for),
// shortened with "…" when it does not fit. Each run of characters the colour
// face maps is a colour picture; the other runs are text in the studio face,
// whose fallback faces draw what it lacks. False when nothing could be drawn
// in colour (the caller then draws it all as text).
bool SpecimenPrintController::drawColourText(QPainter* painter, const QRectF& rect, const QString& text,
                                             double sizePt, int flags, const QString& path, double* heightNeeded)
{
    // Pictures are drawn at 4 pixels per point (288 dpi); the rasteriser's em
    // is 70 % of the picture's height and its single lines start 12 px in.
    constexpr double kPxPerPt = 4.0;
    constexpr double kEmShare = 0.7;
    constexpr double kPad = 12.0;
    const bool wrap = (flags & kWordWrap) != 0;

    struct Piece {
        QString text;
        bool colour = false;
        QImage image;
        QRect ink;         // the inked part of the picture
        double width = 0;  // advance, in points
    };
    struct Word {
        std::vector<Piece> pieces;
        double width = 0;
    };

    double size = sizePt;
    QString source = text;
    source.replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (int attempt = 0; attempt < 8; ++attempt) {
        const double lineHeight = size / kEmShare;
        if (lineHeight > rect.height() && size > 4) {
            size = std::max(4.0, rect.height() * kEmShare);
            continue;
        }
        const QFont studio = makeUiFont(size, false);
        const int pixelHeight = std::clamp(int(std::lround(size * kPxPerPt / kEmShare)), 8, 1200);
        const double space = QFontMetricsF(studio).horizontalAdvance(QLatin1Char(' '));
        bool anyColour = false;

        auto colourPiece = [&](const QString& run, Piece& piece) {
            piece.image = renderColorTextImage(path, run, pixelHeight, 0);
            if (piece.image.isNull())
                return false;
            piece.ink = inkBounds(piece.image);
            // The advance: the picture less its padding, or to its last inked
            // column when the picture was widened to its least width.
            double advancePx = piece.image.width() - 2 * kPad;
            if (piece.image.width() <= 80 || advancePx <= 0)
                advancePx = std::max(1.0, piece.ink.right() + 1 - kPad);
            piece.width = advancePx / kPxPerPt;
            piece.colour = true;
            anyColour = true;
            return true;
        };
        auto textPiece = [&](const QString& run, Piece& piece) {
            piece.colour = false;
            piece.width = QFontMetricsF(studio).horizontalAdvance(run);
        };

        // Words of runs, each run mapped by the colour face or not.
        std::vector<Word> words;
        for (const QString& w : source.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            Word word;
            QString run;
            bool runColour = false;
            auto flush = [&] {
                if (run.isEmpty())
                    return;
                Piece piece;
                piece.text = run;
                if (!(runColour && colourPiece(run, piece)))
                    textPiece(run, piece);
                word.width += piece.width;
                word.pieces.push_back(std::move(piece));
                run.clear();
            };
            const QList<uint> codes = w.toUcs4();
            for (const uint c : codes) {
                const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
                const bool mapped = joinsNeighbour(c) ? runColour : colourFaceMaps(path, ch);
                if (!run.isEmpty() && mapped != runColour)
                    flush();
                runColour = mapped;
                run += ch;
            }
            flush();
            words.push_back(std::move(word));
        }
        if (!anyColour)
            return false;

        // Lines, greedily; a word wider than the box goes alone and is cut.
        std::vector<std::vector<const Word*>> lines;
        std::vector<double> widths;
        std::vector<const Word*> current;
        double used = 0;
        for (const Word& word : words) {
            const double needed = current.empty() ? word.width : used + space + word.width;
            if (!current.empty() && needed > rect.width()) {
                if (!wrap)
                    break;
                lines.push_back(current);
                widths.push_back(used);
                current.clear();
                used = 0;
            }
            used = current.empty() ? word.width : used + space + word.width;
            current.push_back(&word);
        }
        if (!current.empty()) {
            lines.push_back(current);
            widths.push_back(used);
        }
        if (heightNeeded)
            *heightNeeded = lineHeight * double(lines.size());
        if (!painter)
            return true;
        const int fitting = std::max(1, int(std::floor(rect.height() / lineHeight + 1e-6)));
        std::size_t wordsShown = 0;
        if (int(lines.size()) > fitting)
            lines.resize(std::size_t(fitting));
        for (const auto& l : lines)
            wordsShown += l.size();
        const bool shortened = wordsShown < words.size() || (!lines.empty() && widths[0] > rect.width());

        const double total = lineHeight * double(lines.size());
        double y = rect.top();
        if (flags & Qt::AlignVCenter)
            y += (rect.height() - total) / 2;
        else if (flags & Qt::AlignBottom)
            y = rect.bottom() - total;
        const double ellipsis = QFontMetricsF(studio).horizontalAdvance(QStringLiteral("…"));

        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->setFont(studio);
        if (FontHold* hold = FontHold::current())
            hold->keep(studio, painter->device());
        painter->setPen(kInk);
        const QFontMetricsF studioMetrics(studio);
        for (std::size_t li = 0; li < lines.size(); ++li) {
            const bool lastLine = li + 1 == lines.size();
            const double room = lastLine && shortened ? rect.width() - ellipsis : rect.width();
            double width = std::min(widths[li], rect.width());
            double x = rect.left();
            if (flags & Qt::AlignHCenter)
                x += (rect.width() - width) / 2;
            else if (flags & Qt::AlignRight)
                x = rect.right() - width;
            const double x0 = x;
            bool cut = false;
            for (std::size_t wi = 0; wi < lines[li].size() && !cut; ++wi) {
                if (wi > 0)
                    x += space;
                for (const Piece& piece : lines[li][wi]->pieces) {
                    if (x - x0 + piece.width > room + 0.01) {
                        cut = true;
                        break;
                    }
                    if (piece.colour) {
                        // Only the inked part of the picture: its padding is transparent.
                        const double scale = 1.0 / kPxPerPt;
                        const QRectF ink = piece.ink;
                        painter->drawImage(QRectF(x + (ink.x() - kPad) * scale, y + ink.y() * scale,
                                                 ink.width() * scale, ink.height() * scale),
                                          piece.image, ink);
                    } else {
                        const double baseline = y + (lineHeight + studioMetrics.ascent() - studioMetrics.descent()) / 2;
                        painter->drawText(QPointF(x, baseline), piece.text);
                    }
                    x += piece.width;
                }
            }
            if (lastLine && shortened) {
                const double baseline = y + (lineHeight + studioMetrics.ascent() - studioMetrics.descent()) / 2;
                painter->drawText(QPointF(std::min(x, rect.right() - ellipsis), baseline), QStringLiteral("…"));
            }
            y += lineHeight;
        }
        painter->restore();
        return true;
    }
    return false;
}

double SpecimenPrintController::specimenTextHeight(const QString& text, double sizePt, double width,
                                                  const QString& fontPath, const QString& family,
                                                  const QString& style)
{
    const QString path = normalizeFontFilePath(fontPath.isEmpty() ? m_job.filePath : fontPath);
    const bool colour = fontPath.isEmpty() ? m_job.isColor : isColorFile(path);
    const QRectF unbounded(0, 0, width, 1e6);
    double needed = 0;
    if (colour && drawColourText(nullptr, unbounded, text, sizePt, kWordWrap, path, &needed))
        return needed;
    const QFont font = colour ? makeUiFont(sizePt, false)
                              : resolvePrintFont(path, family.isEmpty() ? m_job.familyName : family, sizePt,
                                                 style.isEmpty() ? m_job.styleName : style);
    return fitText(font, unbounded, kWordWrap, text).bounds.height();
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
    const LayoutRasterizer::RenderResult result = m_engines.layout.render(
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
    const QImage image = m_engines.skia.renderSpecimen(path, text, px, wrapWidthPx, 0, kInk, QString());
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
