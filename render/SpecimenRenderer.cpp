/*
 * Draws a text in a font by trying several engines in turn until one gives an image with enough
 * ink. renderSpecimenImage resolves the font location, tries the font's SVG documents, then the
 * colour routes, and then FreeType, layout and Skia in an order that shouldUseFreeTypeFirst
 * decides. Most results must pass acceptable before they are returned; the SVG image and the final
 * FreeType image are not tested for ink. The font resolver is the only shared state that changes,
 * and a mutex guards it.
 */
#include "render/SpecimenRenderer.h"

#include "render/SpecimenRequest.h"
#include "fontfile/FontFileStream.h"

#include "fontfile/FaceKey.h"
#include "render/ColorSpecimen.h"
#include "render/FaceFile.h"
#include "render/FreeTypeRasterizer.h"
#include "render/LayoutRasterizer.h"
#include "render/SkiaEngine.h"
#include "render/SpecimenEngines.h"
#include "render/SpecimenProbes.h"
#include "render/SvgGlyphDocuments.h"
#include "render/SvgSpecimens.h"

#include <cstring>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

namespace Kernova {

namespace {

const QString kPangram = Kernova::kDefaultSpecimenText;

QMutex resolverMutex;
std::function<QString(const QString&)> fontResolver;

// Gives the location to render from, or an empty string when there is none. With no resolver set,
// the location itself is used if its file exists.
QString resolveFont(const QString& location)
{
    std::function<QString(const QString&)> resolver;
    {
        QMutexLocker lock(&resolverMutex);
        // The resolver is copied under the lock and called after it is released, so a slow
        // resolver blocks nobody and one that sets a new resolver does not deadlock.
        resolver = fontResolver;
    }
    if (resolver)
        return resolver(location);
    return QFileInfo(faceKeyFile(location)).isFile() ? location : QString();
}

bool isCombiningMark(char32_t c)
{
    const QChar::Category cat = QChar::category(c);
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
        return true;
    const std::pair<char32_t, char32_t> ranges[] = {{0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
                                                    {0x20D0, 0x20FF}, {0x2DE0, 0x2DFF}, {0xA66F, 0xA67D},
                                                    {0xFE20, 0xFE2F}, {0x1CF00, 0x1CF4F}};
    // The ranges also take in code points that the category test does not call marks, such as
    // unassigned ones in these blocks.
    for (auto [a, b] : ranges)
        if (c >= a && c <= b)
            return true;
    return false;
}

bool namesKnownColourFont(const QString& path)
{
    static const char* const names[] = {"nabla", "honk", "bungee spice", "bungee tint", "kalnia glaze",
                                        "sixtyfour convergence", "foldit"};
    const QString base = QFileInfo(path).completeBaseName().toLower();
    for (const char* n : names)
        if (base.contains(QLatin1String(n)))
            return true;
    return false;
}

// The length is in UTF-16 units, so a character above U+FFFF counts as two when the required ink
// is chosen.
bool acceptable(const QImage& image, const QString& text)
{
    return !image.isNull() && !isBlankSpecimenImage(image, int(text.size()));
}

}  // namespace

// An empty function restores the plain file check. A lookup already under way finishes with the
// copy it took.
void setSpecimenFontResolver(std::function<QString(const QString&)> resolver)
{
    QMutexLocker lock(&resolverMutex);
    fontResolver = std::move(resolver);
}

// In glyph mode a leading combining mark gets a dotted circle, U+25CC, to sit on: U+0301 becomes
// U+25CC U+0301. Other text is returned unchanged.
QString specimenWorkingText(const QString& text, bool glyphMode)
{
    if (!glyphMode || text.isEmpty())
        return text;
    char32_t c = text.at(0).unicode();
    // A surrogate pair is joined first, since neither half alone would be recognised as a mark.
    if (text.at(0).isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        c = QChar::surrogateToUcs4(text.at(0), text.at(1));
    if (c != 0x25CC && isCombiningMark(c))
        return QString(QChar(0x25CC)) + text;
    return text;
}

bool shouldUseFreeTypeFirst(const QString& path, const QVariantMap& axes, const QString& text, int /*wrapWidth*/,
                            bool forced)
{
    // Axis settings favour FreeType because the layout engine's render call takes no axes.
    if (!axes.isEmpty() || forced || hasCustomVariationAxes(path))
        return true;
    if (path.isEmpty())
        return false;
    for (const QChar ch : text)
        if (ch.unicode() > 0x024F)
            return true;
    // Collections (any face of one) go to FreeType, which opens the face.
    if (hasCollectionExtension(faceKeyPath(path.toStdString()))
        || path.endsWith(QLatin1String(".otf"), Qt::CaseInsensitive))
        return true;
    // The first four bytes catch CFF fonts and collections whose file name does not show it. An
    // unreadable file answers false.
    const FontFileStream file(QFile::encodeName(path).toStdString());
    const auto head = file.readExact(0, 4);
    return head && (std::memcmp(head->data(), "OTTO", 4) == 0 || std::memcmp(head->data(), "ttcf", 4) == 0);
}

QImage renderSvgDocument(const QByteArray& svg, int H)
{
    // Whatever reached here is sanitised once more right before Qt SVG reads it.
    const QByteArray safe = sanitizeSvgDocument(QString::fromUtf8(svg)).toUtf8();
    if (safe.isEmpty())
        return {};
    QSvgRenderer renderer(safe);
    if (!renderer.isValid())
        return {};
    const QSizeF size = renderer.defaultSize();
    int W = 800;
    if (size.isValid() && size.width() > 0 && size.height() > 0)
        W = std::max(80, int(float(size.width()) / float(size.height()) * float(H)));
    // Only the image is capped at 3200, not the rectangle drawn into. A width of 3600 therefore
    // loses its last 400 pixels on the right instead of being squeezed.
    QImage image(std::min(W, 3200), H, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, W, H));
    return image;
}

// Gives a null image when the font cannot be resolved to an existing file. Otherwise a route that
// fails or draws too little ink hands over to the next.
QImage renderSpecimenImage(const SpecimenEngines& engines, const QString& fontPath, const QString& text,
                           int pixelHeight, bool isColorFont, const QVariantMap& axes, int wrapWidth, int align,
                           const QColor& colour, float lineHeight, int tracking, bool italic, const QColor& background,
                           bool glyphMode)
{
    const QString P = fontPath.isEmpty() ? QString() : resolveFont(fontPath);
    // A collection's face is keyed "<file>#N": the file is what must exist.
    if (P.isEmpty() || !QFileInfo(faceKeyFile(P)).isFile())
        return {};

    // This route uses only the text, height and axes; colour, wrapping, alignment and spacing are
    // not passed on. Blank text is replaced by the default sample here alone.
    if (!glyphMode && hasSvgGlyphDocuments(P)) {
        const QString sample = text.trimmed().isEmpty() ? kPangram : text;
        const int H = pixelHeight < 1 ? 72 : pixelHeight;
        QMap<QString, float> axisValues;
        for (auto it = axes.constBegin(); it != axes.constEnd(); ++it)
            axisValues.insert(it.key(), float(it.value().toDouble()));
        std::string svg;
        if (buildSvgGlyphSpecimen(P.toStdString(), sample.toStdString(), svg, axisValues) && !svg.empty()) {
            const QImage image = renderSvgDocument(QByteArray::fromStdString(svg), H);
            if (!image.isNull())
                return image;
        }
    }

    const QString T = specimenWorkingText(text, glyphMode);
    // The caller's flag is tested first, which spares reading the file when the font is already
    // known to be a colour font.
    const bool colourRoute = isColorFont || isColorFontFile(P);
    if (colourRoute) {
        const QImage image = renderColorSpecimen(engines.skia, P, T, pixelHeight, axes, wrapWidth, align, colour);
        if (acceptable(image, T))
            return image;
        // Layout follows only when no axes are set, since it could not apply them, and when the
        // file name is not one of the listed colour fonts.
        if (axes.isEmpty() && !namesKnownColourFont(P)) {
            const auto result = engines.layout.render(P, T, pixelHeight, wrapWidth, align, colour, lineHeight, tracking,
                                                     italic, background, false);
            if (result.usedLayout && acceptable(result.image, T))
                return result.image;
        }
    }

    QImage freeType;
    // Remembers that FreeType has run, so the last step returns its image instead of drawing the
    // same thing again.
    bool freeTypeDone = false;
    // Glyph mode forces FreeType first only for fonts outside the colour route.
    if (shouldUseFreeTypeFirst(P, axes, T, wrapWidth, glyphMode && !colourRoute)) {
        freeType = renderSpecimenFreeType(P, T, pixelHeight, axes, wrapWidth, align, colour, lineHeight, tracking,
                                          italic, background, glyphMode);
        freeTypeDone = true;
        if (acceptable(freeType, T))
            return freeType;
    }
    // Colour fonts had their chance at layout above, so they go straight on to Skia.
    if (!colourRoute) {
        const auto result = engines.layout.render(P, T, pixelHeight, wrapWidth, align, colour, lineHeight, tracking,
                                                 italic, background, glyphMode);
        if (result.usedLayout && acceptable(result.image, T))
            return result.image;
    }
    SkiaEngine& skia = engines.skia;
    if (skia.isAvailable()) {
        const QImage image = skia.renderSpecimen(P, T, pixelHeight, wrapWidth, align, colour, variationString(axes));
        if (acceptable(image, T))
            return image;
    }
    // The last resort is returned without an ink test, so text that draws nothing, such as a
    // space, can still give an image.
    if (!freeTypeDone)
        freeType = renderSpecimenFreeType(P, T, pixelHeight, axes, wrapWidth, align, colour, lineHeight, tracking,
                                          italic, background, glyphMode);
    return freeType;
}

}  // namespace Kernova
