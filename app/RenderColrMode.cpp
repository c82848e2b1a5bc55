#include "app/RenderColrMode.h"

#include "render/ApplicationFontFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include "fontfile/FaceKey.h"
#include "render/FaceFile.h"
#include "render/FreeTypeRasterizer.h"
#include "render/SpecimenProbes.h"
#include "render/SpecimenRequest.h"

#include <cmath>

namespace {

void applyAxisSettings(QFont& font, const QString& settings)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    for (const QString& entry : settings.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString tag = entry.left(eq).trimmed();
        bool ok = false;
        const float value = entry.mid(eq + 1).trimmed().toFloat(&ok);
        const auto fontTag = QFont::Tag::fromString(tag);
        if (fontTag)
            font.setVariableAxis(*fontTag, ok ? value : 0.0f);
    }
#else
    // Qt before 6.7 cannot set variation axes on a QFont; the default
    // instance is drawn.
    Q_UNUSED(font);
    Q_UNUSED(settings);
#endif
}

}  // namespace

int runRenderColrMode(int argc, char** argv)
{
    if (argc < 6)
        return 4;
    // The mode shows no window; the offscreen platform draws with FreeType
    // whether or not a display is present.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QString fontPath = QString::fromUtf8(argv[2]);
    const QString pngPath = QString::fromUtf8(argv[3]);
    QString text = QString::fromUtf8(argv[4]);
    if (text.trimmed().isEmpty())
        text = Kernova::kDefaultSpecimenText;
    bool ok = false;
    int H = QString::fromUtf8(argv[5]).trimmed().toInt(&ok);
    if (!ok || H < 1)
        H = 72;
    const QString axes = argc > 6 ? QString::fromUtf8(argv[6]) : QString();

    // FONT may be a face key, "<path>#N" for a later face of a collection.
    const QString fontFile = Kernova::faceKeyFile(fontPath);
    const int faceIndex = fontFile == fontPath ? 0 : int(Kernova::splitFaceKey(fontPath.toStdString()).faceIndex);
    if (!QFileInfo(fontFile).isFile())
        return 1;
    // Qt's font engine asks FreeType for colour glyphs, whose SVG reader
    // follows a damaged index outside the file: such a font is drawn by our
    // own rasteriser alone, which leaves its SVG glyphs out.
    const bool qtMayDraw = Kernova::hasSoundSvgIndex(fontPath);
    QStringList families;
    if (qtMayDraw) {
        const int id = Kernova::addApplicationFontFile(fontFile);
        if (id < 0)
            return 2;
        families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            return 3;
        // One family per face, in the file's order.
        if (faceIndex > 0) {
            if (faceIndex >= families.size())
                return 2;
            families = QStringList{families.at(faceIndex)};
        }
    }

    // Colour glyphs (COLR layers and paint graphs, bitmap strikes) are drawn
    // by the program's own rasteriser, which shows them in colour; Qt's font
    // engine is the fallback for anything it cannot draw.
    QVariantMap axisValues;
    for (const QString& entry : axes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0)
            axisValues.insert(entry.left(eq).trimmed(), entry.mid(eq + 1).trimmed().toDouble());
    }
    const QImage own = Kernova::renderSpecimenFreeType(fontPath, text, H, axisValues, 0, 0, QColor(0, 0, 0), 1.35f, 0,
                                                       false, QColor(), false);
    if (!qtMayDraw || !Kernova::isBlankSpecimenImage(own, int(text.size()))) {
        if (own.isNull())
            return 2;
        QDir().mkpath(QFileInfo(pngPath).absolutePath());
        return own.save(pngPath, "PNG") ? 0 : 4;
    }

    QFont font(families.first());
    int P = std::max(10, int(std::floor(H * 0.52)));
    font.setPixelSize(P);
    if (!axes.isEmpty())
        applyAxisSettings(font, axes);
    QRectF rect = QFontMetricsF(font).boundingRect(text);
    if (std::floor(H * 0.85) < rect.height() && rect.height() > 0) {
        P = std::max(10, int(std::floor(H * 0.78 * P / rect.height())));
        font.setPixelSize(P);
        rect = QFontMetricsF(font).boundingRect(text);
    }
    const QFontMetricsF metrics(font);
    const int W = std::clamp(int(std::max(rect.width(), metrics.horizontalAdvance(text))) + 64, 80, 3600);

    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        painter.setFont(font);
        const int baseline = (H + int(metrics.ascent()) - int(metrics.descent())) / 2;
        painter.drawText(QPointF(20, baseline), text);
    }
    const QFileInfo out(pngPath);
    QDir().mkpath(out.absolutePath());
    return image.save(pngPath, "PNG") ? 0 : 4;
}
