// Frame times of the font grid in a real window while it is scrolled at a
// speed a user can reach, in stretches spread from the top to the bottom of
// a generated catalogue, next to the same scroll over a grid of empty
// rectangles (the anchor) and the ratio.
//
// The grid is the program's own FontGridView with its FontCard delegates
// and the program's specimen provider. The generated families cycle over the
// system's font files, so their specimens are rendered once in a warm-up
// pass and then come from the provider's memory cache.
//
//   bench_cards [--json] [--speed PX_PER_S] [--segments N] [--segment-seconds S]
//               [--counts 10000,100000] [--shot FILE]
//
// The speed is the grid's own maximum flick velocity unless given (2500
// px/s, about three screens a second in the 800 px high window).
// --shot keeps a picture of the grid after the warm-up.
//
// Needs a display (run it under xvfb-run).
#include "render/FontColorImageProvider.h"

#include <QAbstractListModel>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

bool json = false;

// Rows with the catalogue's role names (the family is role 258, as the
// grid's letter lookup expects), generated on read.
class GeneratedRows : public QAbstractListModel {
public:
    GeneratedRows(int count, QStringList files) : m_count(count), m_files(std::move(files)) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_count; }

    QHash<int, QByteArray> roleNames() const override
    {
        static const char* const names[] = {"fontId", "family", "subfamily", "format", "styleCount", "filePath",
                                            "isActivated", "isFavorite", "classificationName", "license",
                                            "isSelected", "previewText"};
        QHash<int, QByteArray> roles;
        int role = Qt::UserRole + 1;
        for (const char* name : names)
            roles.insert(role++, QByteArray(name));
        return roles;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int row = index.row();
        if (row < 0 || row >= m_count)
            return {};
        switch (role - Qt::UserRole - 1) {
        case 0: return row;
        case 1: {
            // Sorted by name, spread over the alphabet.
            const QChar letter(QLatin1Char(static_cast<char>('A' + (row * 26LL) / m_count)));
            return QStringLiteral("%1 Generated %2").arg(letter).arg(row, 6, 10, QLatin1Char('0'));
        }
        case 2: return QStringLiteral("Regular");
        case 3: return QStringLiteral("TTF");
        case 4: return 1 + row % 9;
        case 5: return m_files.at(row % m_files.size());
        case 6: return row % 7 == 0;
        case 7: return row % 11 == 0;
        case 8: return QStringLiteral("Sans Serif");
        case 9: return QStringLiteral("SIL Open Font License");
        case 10: return false;
        case 11: return QStringLiteral("Sphinx of black quartz, judge my vow.");
        default: return {};
        }
    }

private:
    int m_count;
    QStringList m_files;
};

QStringList systemFontFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral("/usr/share/fonts/truetype"), {QStringLiteral("*.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!f.contains(QLatin1String("Emoji")))
            files << f;
    }
    files.sort();
    return files;
}

// What the grid reads of the catalogue: three columns, names in ascending
// order, nothing loading; the files exist.
class BenchCatalog : public QObject {
    Q_OBJECT
    Q_PROPERTY(int gridColumns READ three CONSTANT)
    Q_PROPERTY(bool groupByFamily READ yes CONSTANT)
    Q_PROPERTY(int sortMode READ zero CONSTANT)
    Q_PROPERTY(int filterMode READ zero CONSTANT)
    Q_PROPERTY(int selectedCount READ zero CONSTANT)
    Q_PROPERTY(bool isLoading READ no CONSTANT)
    Q_PROPERTY(bool isIngesting READ no CONSTANT)
public:
    int three() const { return 3; }
    int zero() const { return 0; }
    bool yes() const { return true; }
    bool no() const { return false; }
    Q_INVOKABLE bool fileExists(const QString&) const { return true; }
};

struct Figures {
    double medianMs = 0;
    double p99Ms = 0;
    int over33 = 0;
    int frames = 0;
};

Figures figuresOf(std::vector<double> intervals)
{
    Figures f;
    if (intervals.empty())
        return f;
    std::sort(intervals.begin(), intervals.end());
    f.frames = static_cast<int>(intervals.size());
    f.medianMs = intervals[intervals.size() / 2];
    f.p99Ms = intervals[std::min(intervals.size() - 1, static_cast<size_t>(intervals.size() * 0.99))];
    f.over33 = static_cast<int>(std::count_if(intervals.begin(), intervals.end(), [](double d) { return d > 33.0; }));
    return f;
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// How the grid is moved: at `speed` pixels a second (what a user's flick
// or a steady scroll can reach), in `segments` stretches of `segmentSeconds`
// each, their starts spread evenly from the top to the bottom of the list.
struct Pass {
    double speed = 2500;
    int segments = 8;
    double segmentSeconds = 2.5;
};

// The intervals (ms) between the window's frames while `grid` scrolls as
// `pass` says. The jump to each stretch's start and a short settle after
// it are not measured: a user's scroll never asks for a whole new screen
// of cards in one frame.
std::vector<double> scrollIntervals(QQuickView& view, QQuickItem* grid, const Pass& pass)
{
    std::mutex lock;
    std::vector<qint64> stamps;
    QElapsedTimer clock;
    clock.start();
    bool recording = false;
    const auto conn = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        std::lock_guard<std::mutex> g(lock);
        if (recording)
            stamps.push_back(clock.nsecsElapsed());
    }, Qt::DirectConnection);

    std::vector<double> intervals;
    const double top = grid->property("originY").toDouble();
    const double bottom = top + std::max(0.0, grid->property("contentHeight").toDouble() - grid->height());
    const double distance = std::min(bottom - top, pass.speed * pass.segmentSeconds);
    for (int i = 0; i < pass.segments; ++i) {
        const double start = std::min(bottom - distance, top + (bottom - top) * i / pass.segments);
        grid->setProperty("contentY", start);
        waitMs(400);
        QPropertyAnimation anim(grid, "contentY");
        anim.setStartValue(start);
        anim.setEndValue(start + distance);
        anim.setDuration(static_cast<int>(distance / pass.speed * 1000));
        QEventLoop loop;
        QObject::connect(&anim, &QPropertyAnimation::finished, &loop, &QEventLoop::quit);
        {
            std::lock_guard<std::mutex> g(lock);
            stamps.clear();
            recording = true;
        }
        anim.start();
        loop.exec();
        std::lock_guard<std::mutex> g(lock);
        recording = false;
        for (size_t k = 1; k < stamps.size(); ++k)
            intervals.push_back((stamps[k] - stamps[k - 1]) / 1e6);
    }
    QObject::disconnect(conn);
    return intervals;
}


void report(int count, double speed, const Figures& grid, const Figures& anchor)
{
    const double medianRatio = anchor.medianMs > 0 ? grid.medianMs / anchor.medianMs : 0;
    const double p99Ratio = anchor.p99Ms > 0 ? grid.p99Ms / anchor.p99Ms : 0;
    if (json) {
        std::printf("{\"case\":\"grid_scroll_%d\",\"speed_px_s\":%.0f,\"median_ms\":%.2f,\"p99_ms\":%.2f,\"over33\":%d,\"frames\":%d,"
                    "\"anchor\":\"empty_rectangles\",\"anchor_median_ms\":%.2f,\"anchor_p99_ms\":%.2f,"
                    "\"anchor_over33\":%d,\"median_ratio\":%.2f,\"p99_ratio\":%.2f}\n",
                    count, speed, grid.medianMs, grid.p99Ms, grid.over33, grid.frames, anchor.medianMs, anchor.p99Ms,
                    anchor.over33, medianRatio, p99Ratio);
        return;
    }
    std::printf("%7d families  cards: median %6.2f ms  p99 %6.2f ms  >33 ms %4d of %5d frames\n", count,
                grid.medianMs, grid.p99Ms, grid.over33, grid.frames);
    std::printf("%7s           empty rectangles: median %6.2f ms  p99 %6.2f ms  >33 ms %4d of %5d frames\n", "",
                anchor.medianMs, anchor.p99Ms, anchor.over33, anchor.frames);
    std::printf("%7s           ratio median %.2f  p99 %.2f\n", "", medianRatio, p99Ratio);
}

const char* const kAnchorQml = R"(
import QtQuick
Item {
    property alias grid: g
    GridView {
        id: g
        objectName: "fontGrid"
        anchors.fill: parent
        anchors.leftMargin: 36
        anchors.rightMargin: 22
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        clip: true
        reuseItems: true
        cacheBuffer: Math.max(2000, Math.round(height * 2.5))
        model: rows
        cellWidth: Math.floor(width / 3)
        cellHeight: Math.max(96, Math.round(36 / 0.70 + 73))
        delegate: Rectangle { width: g.cellWidth - 12; height: g.cellHeight - 12; color: "#ffffff"; border.color: "#e2e8f0"; radius: 8 }
    }
}
)";

}  // namespace

int main(int argc, char** argv)
{
    // Frame times need a real window system; the offscreen platform has no
    // frame pacing worth measuring.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::printf("bench_cards: no display, skipped (run it under xvfb-run)\n");
        return 0;
    }
    QGuiApplication app(argc, argv);
    Pass pass;
    pass.speed = 0;
    QString shotFile;
    QList<int> counts{10000, 100000};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--speed") == 0 && i + 1 < argc) {
            pass.speed = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--segments") == 0 && i + 1 < argc) {
            pass.segments = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--segment-seconds") == 0 && i + 1 < argc) {
            pass.segmentSeconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
            shotFile = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--counts") == 0 && i + 1 < argc) {
            counts.clear();
            for (const QString& c : QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(',')))
                counts << c.toInt();
        }
    }
    // The interface and icon fonts, as the program loads them.
    QDirIterator uiFonts(QStringLiteral(":/Assets/Fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")});
    while (uiFonts.hasNext())
        QFontDatabase::addApplicationFont(uiFonts.next());
    const QStringList files = systemFontFiles();
    if (files.isEmpty()) {
        std::fprintf(stderr, "no fonts under /usr/share/fonts/truetype\n");
        return 1;
    }
    bool headerShown = json;

    for (int count : counts) {
        GeneratedRows rows(count, files);
        Figures gridFigures;
        Figures anchorFigures;
        {
            BenchCatalog catalog;
            QQuickView view;
            view.engine()->addImageProvider(QStringLiteral("fontspecimen"), new FontColorImageProvider());
            view.engine()->rootContext()->setContextProperty(QStringLiteral("catalogModel"), &catalog);
            view.setResizeMode(QQuickView::SizeRootObjectToView);
            view.resize(1280, 800);
            view.setSource(QUrl(QStringLiteral("qrc:/Views/FontGridView.qml")));
            if (view.status() != QQuickView::Ready || !view.rootObject()) {
                std::fprintf(stderr, "the grid did not load\n");
                return 1;
            }
            view.rootObject()->setProperty("rowModel", QVariant::fromValue<QObject*>(&rows));
            view.show();
            auto* grid = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("fontGrid"));
            if (!grid)
                return 1;
            waitMs(500);
            // Warm-up: every file's specimen once, so the measured pass
            // reads them from memory.
            const int warmRows = static_cast<int>(files.size()) * 2;
            grid->setProperty("contentY", 0);
            for (int r = 0; r < warmRows; r += 6) {
                QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, r), Q_ARG(int, 0));
                waitMs(150);
            }
            if (!shotFile.isEmpty())
                view.grabWindow().save(shotFile);
            if (pass.speed <= 0)
                pass.speed = grid->property("maximumFlickVelocity").toDouble();
            if (!headerShown) {
                std::printf("Grid scroll at %.0f px/s, %d stretches of %.1f s spread over the list, 3 columns, "
                            "1280 x 800, specimens of %lld files cached\n",
                            pass.speed, pass.segments, pass.segmentSeconds, static_cast<long long>(files.size()));
                headerShown = true;
            }
            gridFigures = figuresOf(scrollIntervals(view, grid, pass));
        }
        {
            QTemporaryDir dir;
            QFile anchorFile(dir.filePath(QStringLiteral("Anchor.qml")));
            if (!anchorFile.open(QIODevice::WriteOnly) || anchorFile.write(kAnchorQml) < 0)
                return 1;
            anchorFile.close();
            QQuickView view;
            view.engine()->rootContext()->setContextProperty(QStringLiteral("rows"), &rows);
            view.setResizeMode(QQuickView::SizeRootObjectToView);
            view.resize(1280, 800);
            view.setSource(QUrl::fromLocalFile(anchorFile.fileName()));
            if (view.status() != QQuickView::Ready || !view.rootObject())
                return 1;
            view.show();
            auto* grid = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("fontGrid"));
            waitMs(500);
            anchorFigures = figuresOf(scrollIntervals(view, grid, pass));
        }
        report(count, pass.speed, gridFigures, anchorFigures);
        std::fflush(stdout);
    }
    return 0;
}

#include "CardsBench.moc"
