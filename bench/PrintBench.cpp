// The print studio: a 150 dpi preview page of the specimen sheet (a plain
// font, and a colour font with a cold and a warm colour cache) against the
// same strings drawn in their recorded fonts into the same image (the colour
// sheet's pictures are not in the anchor); a 100-font sheet job, a family
// book of 998 styles and a 600-font catalogue, each drawn once into images
// (the first drawing registers the files and makes the font engines, and is
// printed), then exported to PDF against painting the same pages into 150 dpi
// images; and a 100-page dense emoji atlas into images and to PDF. The
// process runs as the program does: no glyph-cache or other font setting of
// its own.
#include "bench/FontFileList.h"
#include "bench/PrivateHome.h"
#include "print/PrintCatalog.h"
#include "print/PrintGeometry.h"
#include "print/SpecimenPrintController.h"
#include "tests/render/TestSpecimenEngines.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

using Kernova::Test::testSpecimenEngines;

using namespace Kernova;

namespace {

class BenchCatalog : public PrintCatalog {
public:
    QList<QVariantMap> rows;
    int rowCount() const override { return int(rows.size()); }
    bool isSelected(int) const override { return false; }
    int findFontByFamily(const QString&) override { return -1; }
    QVariantMap fontDetails(int row) override { return rows.value(row); }
    QVariantMap comprehensiveFontDetails(int, const QString&) override { return {}; }
    int glyphTotal = 80;
    QVariantList actualFontGlyphs(int, const QString&, const QString&) override
    {
        QVariantList out;
        for (int i = 0; i < glyphTotal; ++i) {
            const char32_t c = 0x1F600 + char32_t(i % 80);
            out.append(QVariantMap{{QStringLiteral("char"), QString::fromUcs4(&c, 1)},
                                   {QStringLiteral("hex"), QString::number(uint(c), 16).toUpper()}});
        }
        return out;
    }
    QStringList actualFontCategoryNames(int, const QString&) override { return {}; }
    QVariantList variableAxes(int) override { return {}; }
    bool findCollection(const QString&, QString&, QStringList&) override { return false; }
    QString registerApplicationFont(const QString&) override { return {}; }
};

QVariantMap rowFor(const QString& path, const QString& family)
{
    return {{QStringLiteral("family"), family},       {QStringLiteral("subfamily"), QStringLiteral("Regular")},
            {QStringLiteral("localPath"), path},      {QStringLiteral("filePath"), path},
            {QStringLiteral("format"), QFileInfo(path).suffix().toUpper()},
            {QStringLiteral("glyphCount"), 1000}};
}

// What a page painter draws as text, to redraw it with one font.
struct TextRecorder : QPaintEngine {
    struct Item {
        QPointF at;
        QString text;
        QFont font;
    };
    std::vector<Item> items;
    QTransform transform;
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& s) override
    {
        if (s.state() & DirtyTransform)
            transform = s.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        items.push_back({transform.map(p), item.text(), item.font()});
    }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    Type type() const override { return User; }
};

struct RecordingDevice : QPaintDevice {
    mutable TextRecorder engine;
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 596;
        case PdmHeight: return 842;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 72;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1000;
        }
    }
};

// The machine's load, printed with the figures: they vary with it.
void printLoad(const char* when)
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

template <typename F>
double medianMs(int runs, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QImage blankPage()
{
    QImage image(pagePixelSize(0, 0, 150), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

double paintPreview(SpecimenPrintController& ctrl, int page = 1)
{
    QImage image = blankPage();
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.scale(150.0 / 72.0, 150.0 / 72.0);
    ctrl.paintPage(painter, page, 595.28, 841.89, 51, false);
    return 0;
}

double anchorMs(SpecimenPrintController& ctrl, int runs)
{
    RecordingDevice device;
    {
        QPainter painter(&device);
        ctrl.paintPage(painter, 1, 595.28, 841.89, 51, false);
    }
    // The same strings at the same places in the fonts they were drawn in,
    // large ones included, with no layout, fitting or font resolution.
    const auto items = device.engine.items;
    return medianMs(runs, [&] {
        QImage image = blankPage();
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.scale(150.0 / 72.0, 150.0 / 72.0);
        for (const auto& item : items) {
            painter.setFont(item.font);
            painter.drawText(item.at, item.text);
        }
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string home = usePrivateHome();
    QGuiApplication app(argc, argv);
    printLoad("at the start");
    const QString dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const QString emoji = QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");

    BenchCatalog catalog;
    catalog.rows << rowFor(dejavu, QStringLiteral("DejaVu Sans")) << rowFor(emoji, QStringLiteral("Noto Color Emoji"));
    SpecimenPrintController ctrl{testSpecimenEngines()};
    ctrl.setCatalog(&catalog);

    // Plain sheet.
    ctrl.openForFont(0);
    paintPreview(ctrl);  // fonts registered and resolved once
    const double mono = medianMs(15, [&] { paintPreview(ctrl); });
    const double anchor = anchorMs(ctrl, 15);
    std::printf("preview page, DejaVu Sans, 150 dpi: median %.2f ms; anchor (same strings in their fonts): %.2f ms; "
                "ratio %.2f (target < 60 ms, <= 3x)\n",
                mono, anchor, mono / anchor);
    if (argc > 1 && QByteArray(argv[1]) == "--preview-only")
        return 0;

    // Colour sheet: cold (cache emptied by opening the font again) and warm.
    const double cold = medianMs(5, [&] {
        ctrl.openForFont(1);
        paintPreview(ctrl);
    });
    const double warm = medianMs(15, [&] { paintPreview(ctrl); });
    std::printf("preview page, Noto Color Emoji, 150 dpi: cold %.2f ms (target < 500), warm %.2f ms (target < 80); "
                "anchor %.2f ms; warm ratio %.2f\n",
                cold, warm, anchor, warm / anchor);

    // 100-font sheet job.
    const auto files = listFontFiles({"/usr/share/fonts"}, [](const std::filesystem::path& p) {
        const std::string ext = p.extension().string();
        const std::string name = p.filename().string();
        return (ext == ".ttf" || ext == ".otf") && name.find("CJK") == std::string::npos
               && name.find("Emoji") == std::string::npos;
    });
    QVariantList targets;
    for (const auto& f : files) {
        if (targets.size() == 100)
            break;
        const QString path = QString::fromStdString(f);
        targets << rowFor(path, QFileInfo(path).completeBaseName());
    }
    ctrl.openForTargets(0, targets, QStringLiteral("Bench"));
    QTemporaryDir dir;
    // Each job is drawn into images once first, so that the PDF and its
    // anchor both find the fonts registered and their engines made; that
    // first drawing, where most of a cold job's time goes, is printed too.
    auto firstDrawing = [&](const char* name) {
        QElapsedTimer first;
        first.start();
        for (int page = 1; page <= ctrl.pageCount(); ++page)
            paintPreview(ctrl, page);
        std::printf("first drawing of the %s into 150 dpi images (files registered, font engines made): %.0f ms\n",
                    name, double(first.nsecsElapsed()) / 1e6);
    };
    firstDrawing("100-font sheet job");
    QElapsedTimer pdfTimer;
    pdfTimer.start();
    ctrl.exportToPdf(dir.filePath(QStringLiteral("job.pdf")));
    const double pdfMs = double(pdfTimer.nsecsElapsed()) / 1e6;
    QElapsedTimer imageTimer;
    imageTimer.start();
    for (int page = 1; page <= ctrl.pageCount(); ++page)
        paintPreview(ctrl, page);
    const double imageMs = double(imageTimer.nsecsElapsed()) / 1e6;
    std::printf("PDF export, %d-font sheet job (%d pages): %.0f ms (target < 10000); anchor (same pages into a 150 dpi "
                "image): %.0f ms; ratio %.2f (target <= 2x)\n",
                int(targets.size()), ctrl.pageCount(), pdfMs, imageMs, pdfMs / imageMs);

    // A whole job to PDF against the same pages painted into 150 dpi images.
    auto job = [&](const char* name, double limitMs) {
        firstDrawing(name);
        QElapsedTimer pdf;
        pdf.start();
        ctrl.exportToPdf(dir.filePath(QStringLiteral("job-%1.pdf").arg(QString::fromLatin1(name))));
        const double pdfJobMs = double(pdf.nsecsElapsed()) / 1e6;
        QElapsedTimer image;
        image.start();
        for (int page = 1; page <= ctrl.pageCount(); ++page)
            paintPreview(ctrl, page);
        const double imageJobMs = double(image.nsecsElapsed()) / 1e6;
        std::printf("PDF export, %s (%d pages): %.0f ms (target < %.0f); anchor (same pages into 150 dpi images): "
                    "%.0f ms; ratio %.2f (target <= 2x)\n",
                    name, ctrl.pageCount(), pdfJobMs, limitMs, imageJobMs, pdfJobMs / imageJobMs);
    };

    // A family book of 998 style entries over the real files.
    QVariantList styles;
    for (int i = 0; i < 998; ++i) {
        const QVariantMap t = targets.at(i % targets.size()).toMap();
        styles << QVariantMap{{QStringLiteral("styleName"), QStringLiteral("Style %1").arg(i + 1)},
                              {QStringLiteral("filePath"), t.value(QStringLiteral("filePath"))}};
    }
    QVariantMap book = rowFor(dejavu, QStringLiteral("DejaVu Sans"));
    book.insert(QStringLiteral("styles"), styles);
    catalog.rows << book;
    ctrl.openForFamily(2);
    job("family book of 998 styles", 15000);

    // A catalogue of 600 fonts.
    QVariantList six;
    for (int i = 0; i < 600; ++i)
        six << targets.at(i % targets.size());
    ctrl.openForTargets(3, six, QStringLiteral("Bench catalogue"));
    job("600-font catalogue", 15000);

    // A dense atlas of Noto Color Emoji, 100 pages.
    catalog.glyphTotal = 192 * 100;
    ctrl.setLayoutPreset(2);
    ctrl.openForGlyphs(1);
    QElapsedTimer atlas;
    atlas.start();
    for (int page = 1; page <= ctrl.pageCount(); ++page)
        paintPreview(ctrl, page);
    std::printf("dense atlas, Noto Color Emoji (%d pages) into 150 dpi images: %.0f ms\n", ctrl.pageCount(),
                double(atlas.nsecsElapsed()) / 1e6);
    const QString atlasPdf = dir.filePath(QStringLiteral("atlas.pdf"));
    QElapsedTimer atlasToPdf;
    atlasToPdf.start();
    ctrl.exportToPdf(atlasPdf);
    std::printf("dense atlas, Noto Color Emoji (%d pages) to PDF: %.0f ms, %.1f MB\n", ctrl.pageCount(),
                double(atlasToPdf.nsecsElapsed()) / 1e6, double(QFileInfo(atlasPdf).size()) / 1e6);
    printLoad("at the end");

    if (!home.empty())
        std::filesystem::remove_all(home);
    return 0;
}
