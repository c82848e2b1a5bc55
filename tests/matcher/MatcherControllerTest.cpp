// The matcher controller: its first values, property clamps and thresholds,
// canvas edits and history, and the letter list with its characters.
#include "db/FontDatabase.h"
#include "matcher/CanvasEdits.h"
#include "matcher/MatcherShownImageProvider.h"
#include "tests/matcher/MatcherControllerTestSupport.h"
#include "tests/support/WaitFor.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTransform>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace Kernova::Test;

// The values before any image, setting or search. Several later tests start from them: the clamp
// table expects a signal for brush 0 -> 1 because the size starts at 15, and none for step 0 -> 1
// because the step is already 1.
TEST(MatcherControllerTest, NewControllerValues)
{
    FontMatcherController c{noFonts().engine, noFonts().db};
    EXPECT_FALSE(c.hasImage());
    EXPECT_EQ(c.currentTool(), QStringLiteral("select"));
    EXPECT_DOUBLE_EQ(c.zoomLevel(), 1.0);
    // An index of -1 stands for no active letter; the list returns to it when its last letter is
    // removed.
    EXPECT_EQ(c.activeGlyphIndex(), -1);
    EXPECT_EQ(c.sampleGlyphHeight(), 52);
    EXPECT_EQ(c.selectedResultIndex(), 0);
    EXPECT_EQ(c.scopeFilter(), QStringLiteral("all"));
    EXPECT_EQ(c.categoryFilter(), QStringLiteral("all"));
    EXPECT_TRUE(c.searchOffline());
    EXPECT_FALSE(c.canUndo());
    EXPECT_FALSE(c.canRedo());
    EXPECT_EQ(c.brushSize(), 15);
    EXPECT_EQ(c.selectionTolerance(), 32);
    EXPECT_EQ(c.brushColor(), QColor(0, 0, 0, 255));
    EXPECT_EQ(c.currentStep(), 1);
}

// The Google Fonts source starts ticked only when the web service can be
// asked; otherwise it is off, cannot be switched on, and says why.
TEST(MatcherControllerTest, GoogleSourceFollowsTheWebService)
{
    // The reason is compared as a prefix, so the text may go on after it. An available source must
    // give an empty reason.
    struct Case {
        const char* name;
        const char* host;
        bool useTls;
        bool available;
        const char* reason;
    };
    const Case cases[] = {
        {"no host", "", true, false, "Not available: no web service host is configured"},
        {"plain http to another computer", "example.org", false, false, "Not available: plain http"},
        {"this computer", "127.0.0.1", false, true, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        {
            // The inner block ends the QSettings object, which writes out its changes, before the
            // controller is made. The constructed controller must already find the host and TLS
            // values, since its first tick depends on them.
            QSettings settings(QStringLiteral("Kernova"), QStringLiteral("Kernova"));
            settings.setValue("Service/Host", QString::fromLatin1(test.host));
            settings.setValue("Service/UseTls", test.useTls);
        }
        FontMatcherController c{noFonts().engine, noFonts().db};
        EXPECT_EQ(c.googleSourceAvailable(), test.available);
        EXPECT_EQ(c.searchGoogleFonts(), test.available);
        if (test.available)
            EXPECT_TRUE(c.googleSourceUnavailableReason().isEmpty());
        else
            EXPECT_TRUE(c.googleSourceUnavailableReason().startsWith(QString::fromLatin1(test.reason)))
                << c.googleSourceUnavailableReason().toStdString();
        // Ticking the source by hand must not get past the check: where the service is unavailable
        // the value stays false, and where it is available it was true already.
        c.setSearchGoogleFonts(true);
        EXPECT_EQ(c.searchGoogleFonts(), test.available);
    }
    // A service that goes away switches the source off when asked again.
    FontMatcherController c{noFonts().engine, noFonts().db};
    ASSERT_TRUE(c.searchGoogleFonts());
    // Removing the group takes both Host and UseTls with it. The controller made earlier still has
    // its source ticked until refreshSearchSources() looks at the settings again.
    QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova")).remove("Service");
    QSignalSpy sources(&c, &FontMatcherController::searchSourcesChanged);
    c.refreshSearchSources();
    EXPECT_FALSE(c.searchGoogleFonts());
    EXPECT_FALSE(c.googleSourceAvailable());
    // The source loses both its tick and its availability in one refresh, yet listeners are told
    // once.
    EXPECT_EQ(sources.count(), 1);
}

TEST(MatcherControllerTest, ClampsAndThresholds)
{
    // One row writes a property, reads it back and counts its signal. The read returns double so
    // that whole-number and fractional properties share a table, and the signal is kept in its
    // SIGNAL() text form so that different signals fit one field.
    struct Case {
        const char* name;
        std::function<void(FontMatcherController&)> write;
        std::function<double(const FontMatcherController&)> read;
        const char* signal;
        double expected;
        bool emits;
    };
    // A value is clamped first and compared with the current one afterwards: step 0 becomes 1,
    // equals the step already set, and emits nothing, while step 9 becomes 4 and emits once. Zoom
    // 1.0005 and rotation 0.0005 differ from the current value by 0.0005, which is too little, so
    // the old value stays and nothing is emitted. The crop position has no such clamp, so -42.5 is
    // stored as given.
    const std::vector<Case> cases = {
        {"step 0 -> 1 (no change)", [](auto& c) { c.setCurrentStep(0); }, [](auto& c) { return c.currentStep(); },
         SIGNAL(currentStepChanged()), 1, false},
        {"step 9 -> 4", [](auto& c) { c.setCurrentStep(9); }, [](auto& c) { return c.currentStep(); },
         SIGNAL(currentStepChanged()), 4, true},
        {"brush 0 -> 1", [](auto& c) { c.setBrushSize(0); }, [](auto& c) { return c.brushSize(); },
         SIGNAL(brushSizeChanged()), 1, true},
        {"brush 500 -> 150", [](auto& c) { c.setBrushSize(500); }, [](auto& c) { return c.brushSize(); },
         SIGNAL(brushSizeChanged()), 150, true},
        {"tolerance -5 -> 1", [](auto& c) { c.setSelectionTolerance(-5); },
         [](auto& c) { return c.selectionTolerance(); }, SIGNAL(selectionToleranceChanged()), 1, true},
        {"tolerance 200 -> 128", [](auto& c) { c.setSelectionTolerance(200); },
         [](auto& c) { return c.selectionTolerance(); }, SIGNAL(selectionToleranceChanged()), 128, true},
        {"zoom 0.01 -> 0.05", [](auto& c) { c.setZoomLevel(0.01); }, [](auto& c) { return c.zoomLevel(); },
         SIGNAL(zoomLevelChanged()), 0.05, true},
        {"zoom 1.0005 after 1.0", [](auto& c) { c.setZoomLevel(1.0005); }, [](auto& c) { return c.zoomLevel(); },
         SIGNAL(zoomLevelChanged()), 1.0, false},
        {"zoom 500 -> 100", [](auto& c) { c.setZoomLevel(500); }, [](auto& c) { return c.zoomLevel(); },
         SIGNAL(zoomLevelChanged()), 100, true},
        {"rotation 0.0005 after 0", [](auto& c) { c.setImageRotation(0.0005); },
         [](auto& c) { return c.imageRotation(); }, SIGNAL(imageRotationChanged()), 0, false},
        {"cropX beyond the image is stored", [](auto& c) { c.setCropX(-42.5); }, [](auto& c) { return c.cropX(); },
         SIGNAL(cropRectChanged()), -42.5, true},
        {"cropX equal", [](auto& c) { c.setCropX(0); }, [](auto& c) { return c.cropX(); }, SIGNAL(cropRectChanged()),
         0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new controller for each row keeps the starting values known; a shared one would let
        // the brush row before decide whether the next one emits.
        FontMatcherController c{noFonts().engine, noFonts().db};
        QSignalSpy spy(&c, k.signal);
        k.write(c);
        EXPECT_DOUBLE_EQ(k.read(c), k.expected);
        EXPECT_EQ(spy.count(), k.emits ? 1 : 0);
    }
}

TEST(MatcherControllerTest, PanThresholdAndZoomByKeepsPanWithoutCentre)
{
    FontMatcherController c{noFonts().engine, noFonts().db};
    c.setPanX(10.0);
    QSignalSpy pan(&c, &FontMatcherController::panOffsetChanged);
    // A move of 0.05 is dropped whole: no signal, and the stored value stays 10.0. The next write
    // is therefore measured from 10.0, and 10.2 is far enough away to count.
    c.setPanX(10.05);
    EXPECT_EQ(pan.count(), 0);
    EXPECT_DOUBLE_EQ(c.panX(), 10.0);
    c.setPanX(10.2);
    EXPECT_EQ(pan.count(), 1);

    // A centre needs both coordinates. With the second one left at its default, neither -1 nor 100
    // as the first moves the pan; only the zoom changes.
    for (double centreX : {-1.0, 100.0}) {
        FontMatcherController z{noFonts().engine, noFonts().db};
        z.setPanX(7);
        z.setPanY(9);
        z.zoomBy(2, centreX);
        EXPECT_DOUBLE_EQ(z.zoomLevel(), 2.0);
        EXPECT_DOUBLE_EQ(z.panX(), 7);
        EXPECT_DOUBLE_EQ(z.panY(), 9);
    }
    FontMatcherController z{noFonts().engine, noFonts().db};
    // With both coordinates the point under the centre stays in place. It lies 100 from a pan of
    // 0; at twice the zoom it would lie 200 away, so the pan must move to 100 - 200 = -100 on both
    // axes.
    z.zoomBy(2, 100, 100);
    EXPECT_DOUBLE_EQ(z.zoomLevel(), 2.0);
    EXPECT_DOUBLE_EQ(z.panX(), -100);
    EXPECT_DOUBLE_EQ(z.panY(), -100);
}

TEST(MatcherControllerTest, OcrAndUnbuiltSearchOperations)
{
    FontMatcherController c{noFonts().engine, noFonts().db};
    c.adoptSampleImage(barsImage(50, 50, {}), QStringLiteral("x"), QStringLiteral("x"));
    QSignalSpy words(&c, &FontMatcherController::predictedWordChanged);
    QSignalSpy list(&c, &FontMatcherController::extractedGlyphsChanged);
    // The log is attached after the image is adopted, so it holds just what the calls below
    // report.
    FeedbackLog log(c);
    c.runAutoOcr();
    // Index 3 does not exist, as no letters have been found. The call must still pass quietly and
    // leave both the word and the list unsignalled.
    c.runOcrForGlyph(3);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(words.count() + list.count(), 0);
    // Searching is refused aloud, never silently.
    c.startMatching();
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_FALSE(log.last().success);
}

TEST(MatcherControllerTest, DestructionWaitsForTheCountingThread)
{
    // The process-wide fingerprint index holds a font, so each controller's
    // first count has something to tell it.
    Kernova::FontDatabase& db = Kernova::FontDatabase::getInstance();
    ASSERT_TRUE(db.initialize());
    Kernova::FontMatcherEngine engine(db);
    // Just the path is entered in the index; this test puts no font file there. The entry is
    // enough to make the count greater than zero.
    const std::string indexed = (makeTempDir("counted") / "counted.ttf").string();
    ASSERT_TRUE(db.markFingerprintIndexed(indexed));
    const int64_t total = db.getFingerprintIndexedCount();
    ASSERT_GT(total, 0);
    {
        // A controller that stays hears the count once.
        FontMatcherController kept(engine, db);
        QSignalSpy counted(&kept, &FontMatcherController::totalIndexedFontsChanged);
        // The count arrives after the constructor has returned, which is why a spy attached on the
        // line above can still hear it. The wait gives the counting thread up to 30 seconds.
        ASSERT_TRUE(Kernova::Test::waitFor([&] { return counted.count() == 1; }, 30000));
        EXPECT_EQ(kept.getIndexedFontCount(), int(total));
    }
    // Made and dropped at once, many times: each count ends before its
    // controller does, so it never reaches one that is gone (the sanitizer
    // build reports a late one as a use after free). A controller made next,
    // often at the same address, hears only its own count.
    for (int i = 0; i < 50; ++i) {
        auto c = std::make_unique<FontMatcherController>(engine, db);
        // Dropping the controller straight after making it runs the destructor while its count may
        // still be going on, which is the moment this test is about.
        c.reset();
    }
    FontMatcherController next(engine, db);
    QSignalSpy counted(&next, &FontMatcherController::totalIndexedFontsChanged);
    ASSERT_TRUE(Kernova::Test::waitFor([&] { return counted.count() >= 1; }, 30000));
    // The wait ends at the first signal. Delivering whatever is still queued gives a stray second
    // count the chance to arrive before the number is checked, so exactly 1 means something.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counted.count(), 1);
    // The database is shared by the whole process, so the entry is taken out again to keep it from
    // later tests.
    EXPECT_TRUE(db.removePath(indexed));
}

// ---- Canvas edits ----

TEST(CanvasEditTest, CropRotationAndDeskew)
{
    FontMatcherController c{noFonts().engine, noFonts().db};
    // With no image there is nothing to measure from, so a reset leaves the crop empty.
    c.resetCrop();
    EXPECT_EQ(QRectF(c.cropX(), c.cropY(), c.cropWidth(), c.cropHeight()), QRectF());
    c.adoptSampleImage(barsImage(1000, 500, {}), QStringLiteral("x"), QStringLiteral("x"));
    // The first crop is inset by 5 % of the width and 15 % of the height on each side: for 1000 x
    // 500 that is 50 and 75, leaving 900 x 350. Tests that need the whole picture must therefore
    // set the crop after adopting the image.
    EXPECT_EQ(QRectF(c.cropX(), c.cropY(), c.cropWidth(), c.cropHeight()), QRectF(50, 75, 900, 350));

    FontMatcherController r{noFonts().engine, noFonts().db};
    FeedbackLog log(r);
    r.adoptSampleImage(barsImage(400, 300, {}), QStringLiteral("x"), QStringLiteral("x"));
    r.rotateImage(90);
    EXPECT_EQ(r.sourceImageWidth(), 300);
    EXPECT_EQ(r.sourceImageHeight(), 400);
    // A rotation replaces the inset crop with the whole of the turned image, as the old rectangle
    // no longer fits the new 300 x 400 size.
    EXPECT_EQ(QRectF(r.cropX(), r.cropY(), r.cropWidth(), r.cropHeight()), QRectF(0, 0, 300, 400));
    EXPECT_EQ(log.last().message, QStringLiteral("Image rotated by 90°"));
    r.rotateImage(-2.5);
    EXPECT_EQ(log.last().message, QStringLiteral("Image rotated by -2.5°"));

    const std::size_t before = log.entries.size();
    // An angle of 0.04 is too small to act on: the image is not turned and nothing is reported.
    r.applyDeskewAngle(0.04);
    EXPECT_EQ(log.entries.size(), before);
    // The angle passed in is the skew that was measured, so the image is turned the opposite way.
    // The message gives that turn to one decimal: -1.26 is reported as 1.3, and 2.34 as -2.3.
    r.applyDeskewAngle(-1.26);
    EXPECT_EQ(log.last().message, QStringLiteral("Image straightened by 1.3°"));
    r.applyDeskewAngle(2.34);
    EXPECT_EQ(log.last().message, QStringLiteral("Image straightened by -2.3°"));
}

TEST(CanvasEditTest, RotationCornersTakeTheCanvasColour)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QImage grey(200, 100, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        FontMatcherController c{noFonts().engine, noFonts().db};
        c.adoptSampleImage(grey, QStringLiteral("x"), QStringLiteral("x"));
        // The canvas colour must be set before the turn, since the corners are filled with it as
        // the rotation is drawn.
        c.setIsCanvasDark(dark);
        c.rotateImage(10);
        // A 10 degree turn needs a larger canvas than the picture, so pixel (0, 0) lies outside
        // the turned rectangle and shows the fill. The middle still lies inside it and must keep
        // its grey.
        EXPECT_EQ(c.currentWorkingImage().pixel(0, 0), dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        const QImage& w = c.currentWorkingImage();
        EXPECT_EQ(QColor(w.pixel(w.width() / 2, w.height() / 2)).red(), 128);
    }
}

TEST(CanvasEditTest, RotationKeepsTheSizeAQtTurnGives)
{
    // Angles off the quarter turns are drawn onto the canvas directly; the
    // result must have the size, corners and middle a Qt turn and a
    // flattening give.
    QImage grey(201, 103, QImage::Format_RGB32);
    grey.fill(qRgb(90, 90, 90));
    for (const double degrees : {1.5, -2.5, 10.0, 45.0, 135.7, 90.0, -180.0}) {
        SCOPED_TRACE(degrees);
        QTransform turn;
        turn.rotate(degrees);
        const QImage expected = grey.transformed(turn, Qt::SmoothTransformation);
        const QImage r = CanvasEdits::rotated(grey, degrees, false);
        EXPECT_EQ(r.size(), expected.size());
        EXPECT_FALSE(r.hasAlphaChannel());
        EXPECT_EQ(QColor(r.pixel(r.width() / 2, r.height() / 2)).red(), 90);
        // At 90 and -180 degrees the turned picture fills its canvas exactly, so there is no
        // uncovered corner to check.
        if (std::fmod(degrees, 90.0) != 0.0) {
            EXPECT_EQ(r.pixel(0, 0), qRgb(255, 255, 255));
        }
    }
}

// Counts the dark pixels in a row to the right of the centre and stops at the first light one or
// at the image's edge. The centre itself is not looked at, so 0 may mean one painted pixel or
// none. From (350, 350) in a 700 pixel image it can reach 349, enough for the widest disc allowed
// here, 300.
int paintedRadius(const QImage& image, QPoint centre)
{
    int r = 0;
    while (centre.x() + r + 1 < image.width() && qRed(image.pixel(centre.x() + r + 1, centre.y())) < 128)
        ++r;
    return r;
}

TEST(CanvasEditTest, BrushRadiusAndPointClamps)
{
    struct Case {
        const char* name;
        int radius;
        int paintedFrom;  // the disc covers about twice the radius
    };
    const Case cases[] = {{"radius 0 paints as 1", 0, 1}, {"radius 5 paints a disc of 10", 5, 9},
                          {"radius 400 paints as 150", 400, 149}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FontMatcherController c{noFonts().engine, noFonts().db};
        c.adoptSampleImage(barsImage(700, 700, {}), QStringLiteral("x"), QStringLiteral("x"));
        // Black is needed because paintedRadius() recognises paint by a red value below 128.
        c.setBrushColor(Qt::black);
        c.applyBrushStroke({QVariant::fromValue(QPointF(350, 350))}, k.radius, false, false);
        const int r = paintedRadius(c.currentWorkingImage(), QPoint(350, 350));
        EXPECT_GE(r, k.paintedFrom);
        // The same clamp to 1..150 is applied to the limit. Radius 5 must give 9 or 10 pixels,
        // radius 0 counts as 1 and gives 1 or 2, and radius 400 counts as 150 and may give no more
        // than 300.
        EXPECT_LE(r, 2 * std::clamp(k.radius, 1, 150));
    }
    // Points are rounded and pulled into the image: (-20, 5000) in 100 x 100 becomes (0, 99). A
    // map with just x = 10.5 gives 11, with 0 for the absent y. A value that is no point at all
    // becomes (0, 0) and is not dropped, so the number of points is kept.
    const std::vector<QPoint> points = CanvasEdits::strokePoints(
        {QVariant::fromValue(QPointF(-20, 5000)), QVariantMap{{QStringLiteral("x"), 10.5}}, QVariant(QStringLiteral("no"))},
        QSize(100, 100));
    EXPECT_EQ(points, (std::vector<QPoint>{QPoint(0, 99), QPoint(11, 0), QPoint(0, 0)}));
}

TEST(CanvasEditTest, TransparentBrushPaintsTheCornerColour)
{
    QImage image = barsImage(50, 50, {});
    // The corner pixel gets a colour of its own, so the test can tell that the paint comes from
    // (0, 0). The dot at (25, 25) is too small to reach that corner.
    image.setPixel(0, 0, qRgb(200, 10, 10));
    FontMatcherController c{noFonts().engine, noFonts().db};
    c.adoptSampleImage(image, QStringLiteral("x"), QStringLiteral("x"));
    c.setBrushColor(QColor(0, 0, 0, 0));
    c.applyBrushStroke({QVariant::fromValue(QPointF(25, 25))}, 3, false, false);
    EXPECT_EQ(c.currentWorkingImage().pixel(25, 25), qRgb(200, 10, 10));
}

TEST(CanvasEditTest, EraserRestoresACapsule)
{
    QImage original(100, 60, QImage::Format_RGB32);
    original.fill(qRgb(10, 200, 10));
    FontMatcherController c{noFonts().engine, noFonts().db};
    c.adoptSampleImage(original, QStringLiteral("x"), QStringLiteral("x"));
    c.setBrushColor(Qt::black);
    // One zigzag stroke whose rows are 4 pixels apart, drawn with radius 10, so that neighbouring
    // rows overlap and the whole original is covered before the eraser runs.
    QVariantList fill;
    for (int y = 0; y < 60; y += 4)
        fill << QVariant::fromValue(QPointF(0, y)) << QVariant::fromValue(QPointF(99, y));
    c.applyBrushStroke(fill, 10, false, false);
    c.applyBrushStroke({QVariant::fromValue(QPointF(20, 30)), QVariant::fromValue(QPointF(70, 30))}, 3, true, false);
    const QImage& w = c.currentWorkingImage();
    for (int y = 20; y < 40; ++y)
        for (int x = 10; x < 80; ++x) {
            // The horizontal distance past the nearer end of the erased line, and 0 between its
            // ends; with the vertical distance it gives the squared distance to the line. Unlike
            // the brush, the eraser works at its plain radius: at 3, pixel (17, 30) has 9 and is
            // restored, while (17, 31) has 10 and stays black.
            double dx = x < 20 ? x - 20 : (x > 70 ? x - 70 : 0);
            const double d2 = dx * dx + double(y - 30) * (y - 30);
            const bool restored = w.pixel(x, y) == qRgb(10, 200, 10);
            ASSERT_EQ(restored, d2 <= 9) << x << "," << y;
        }
}

TEST(CanvasEditTest, HistoryKeeps30AndRedoEmptiesOnEdit)
{
    FontMatcherController c{noFonts().engine, noFonts().db};
    c.adoptSampleImage(barsImage(40, 40, {}), QStringLiteral("x"), QStringLiteral("x"));
    c.setBrushColor(Qt::black);
    const QImage first = c.currentWorkingImage();
    // One stroke more than the history holds. Each sits at a different point, so every one of the
    // 31 is a real change.
    for (int i = 0; i < 31; ++i)
        c.applyBrushStroke({QVariant::fromValue(QPointF(i, i))}, 1, false, false);
    int undos = 0;
    while (c.canUndo()) {
        c.undo();
        ++undos;
    }
    EXPECT_EQ(undos, 30);
    EXPECT_NE(c.currentWorkingImage(), first);  // the first edit is gone for good
    EXPECT_TRUE(c.canRedo());
    // A new edit starts a different future, so the step that could have been redone just before
    // must be dropped.
    c.applyBrushStroke({QVariant::fromValue(QPointF(5, 5))}, 1, false, false);
    EXPECT_FALSE(c.canRedo());
}

// A noisy picture: every pixel differs from its neighbours, so a pixel put
// back wrong or left painted shows.
QImage noisyImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A fixed starting value gives the same picture in every run, so a failure can be repeated. It
    // must not be 0: shifting and xoring 0 gives 0 again, and the image would be a single colour.
    uint32_t state = 2463534242u;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The lowest three bytes of the state become red, green and blue.
            image.setPixel(x, y, qRgb(int(state & 0xff), int((state >> 8) & 0xff), int((state >> 16) & 0xff)));
        }
    return image;
}

// Wraps the points, in their order, in the variant list that applyBrushStroke() takes.
QVariantList strokeOf(const std::vector<QPointF>& points)
{
    QVariantList list;
    for (const QPointF& p : points)
        list << QVariant::fromValue(p);
    return list;
}

// Every step of a mixed history undoes to the exact pixels before it and
// redoes to the exact pixels after it, whatever the step kept: tiles for
// strokes and dots near the image's edges, the whole image for a rotation
// and for clearing the drawings.
TEST(CanvasEditTest, UndoAndRedoGiveBackExactPixels)
{
    FontMatcherController c{noFonts().engine, noFonts().db};
    c.adoptSampleImage(noisyImage(300, 200), QStringLiteral("x"), QStringLiteral("x"));
    c.setBrushColor(QColor(200, 30, 30));
    const std::vector<std::function<void()>> steps = {
        [&] { c.applyBrushStroke(strokeOf({{0, 0}}), 40, false, false); },                        // dot in a corner
        [&] { c.applyBrushStroke(strokeOf({{5, 190}, {150, 100}, {299, 199}}), 7, false, false); },  // across
        [&] { c.applyBrushStroke(strokeOf({{299, 0}, {0, 199}}), 150, false, false); },            // widest brush
        [&] { c.applyBrushStroke(strokeOf({{10, 100}, {290, 100}}), 6, true, false); },            // eraser
        [&] { c.rotateImage(7); },
        [&] {
            // Setting the colour is no history step of its own; the lambda counts as one step
            // because it makes one stroke.
            c.setBrushColor(QColor(20, 40, 220));
            c.applyBrushStroke(strokeOf({{200, 150}, {201, 151}}), 3, false, false);
        },
        [&] { c.clearImageDrawings(); },
        [&] { c.applyBrushStroke(strokeOf({{150, 100}}), 1, false, false); },
    };
    // states[i] is the image before step i and states[i + 1] the one after it, so eight steps give
    // nine images. The copies are deep, which keeps them independent of later painting on the
    // working image.
    std::vector<QImage> states{c.currentWorkingImage().copy()};
    for (const auto& step : steps) {
        step();
        states.push_back(c.currentWorkingImage().copy());
        // A step that left the image as it was would let the undo check pass without proving
        // anything, so each one must make a visible change.
        ASSERT_NE(states.back(), states[states.size() - 2]) << "step " << states.size() - 1 << " changed nothing";
    }
    // The counter is unsigned, so it is tested before it is lowered; the loop still runs for 0 and
    // then stops without wrapping round.
    for (std::size_t i = steps.size(); i-- > 0;) {
        c.undo();
        ASSERT_EQ(c.currentWorkingImage(), states[i]) << "undo to state " << i;
    }
    // Eight undos empty the history, which shows that adopting the image is not a step that can be
    // undone.
    EXPECT_FALSE(c.canUndo());
    for (std::size_t i = 1; i <= steps.size(); ++i) {
        c.redo();
        ASSERT_EQ(c.currentWorkingImage(), states[i]) << "redo to state " << i;
    }
    // An undo after a reset brings back the image before the last stroke.
    c.resetMatcher();
    c.undo();
    EXPECT_EQ(c.currentWorkingImage(), states[steps.size() - 1]);
    c.undo();
    EXPECT_EQ(c.currentWorkingImage(), states[steps.size() - 2]);
    // A redo after a reset brings back the image after the stroke undone
    // last.
    FontMatcherController d{noFonts().engine, noFonts().db};
    d.adoptSampleImage(noisyImage(120, 80), QStringLiteral("x"), QStringLiteral("x"));
    d.applyBrushStroke(strokeOf({{60, 40}}), 5, false, false);
    const QImage painted = d.currentWorkingImage().copy();
    // The order matters: the undo leaves one step to redo, and the reset then removes the image
    // this step has to be painted on.
    d.undo();
    d.resetMatcher();
    d.redo();
    EXPECT_EQ(d.currentWorkingImage(), painted);
}

// A stroke keeps only the tiles its path crosses, not its bounding box: a
// diagonal across the whole image keeps a band, and a dot a few tiles.
TEST(CanvasEditTest, AStrokeKeepsTheTilesItCrosses)
{
    const QImage image = noisyImage(1280, 960);
    // The image has 4 bytes a pixel, so the whole is 1280 x 960 x 4 = 4,915,200 bytes. The
    // diagonal may keep a quarter of that, 1,228,800, and the dot 2 %, 98,304.
    const std::size_t whole = std::size_t(image.sizeInBytes());
    struct Case {
        const char* name;
        std::vector<QPoint> points;
        int reach;
        double atMost;  // share of the image's bytes; the boxes of the first two are the whole image
    };
    const std::vector<Case> cases = {
        {"diagonal corner to corner", {{0, 0}, {1279, 959}}, 32, 0.25},
        {"across the width", {{0, 480}, {1279, 480}}, 32, 0.15},
        {"dot", {{640, 480}}, 12, 0.02},
    };
    for (const Case& test : cases) {
        const ImageUndo kept = ImageUndo::along(image, test.points, test.reach);
        // A record that kept nothing would meet the upper limit too, so it must hold something.
        EXPECT_GT(kept.bytes(), 0u) << test.name;
        EXPECT_LE(double(kept.bytes()), test.atMost * double(whole)) << test.name;
        // Everything within the reach is kept: painting there and restoring
        // gives the image back.
        QImage painted = image.copy();
        // A disc covers about twice its radius, so the radius is a little under half the reach:
        // reach 32 gives 15 and a disc of about 30, and reach 12 gives 5 and about 10. The paint
        // then stays inside what was kept.
        CanvasEdits::paintStroke(painted, test.points, test.reach / 2 - 1, Qt::black);
        EXPECT_TRUE(kept.restore(painted)) << test.name;
        EXPECT_EQ(painted, image) << test.name;
    }
}

TEST(CanvasEditTest, UndoOfALetterEditLeavesTheImageAlone)
{
    FontMatcherController c{noFonts().engine, noFonts().db};
    c.adoptSampleImage(barsImage(100, 60, {QRect(10, 10, 10, 40), QRect(40, 10, 10, 40)}), QStringLiteral("x"),
                       QStringLiteral("x"));
    // Adopting the image has set the inset crop, so these writes come after it and widen the crop
    // to the whole picture.
    c.setCropX(0);
    c.setCropY(0);
    c.setCropWidth(100);
    c.setCropHeight(60);
    c.performSegmentation();
    ASSERT_EQ(c.glyphList().size(), 2u);
    c.clearAllGlyphs();
    EXPECT_TRUE(c.glyphList().empty());
    QSignalSpy image(&c, &FontMatcherController::imageChanged);
    FeedbackLog log(c);
    c.undo();
    EXPECT_EQ(c.glyphList().size(), 2u);
    // Undoing a letter edit brings the letters back without an image signal, since the picture has
    // not changed.
    EXPECT_EQ(image.count(), 0);
    EXPECT_EQ(log.last().message, QStringLiteral("Undo"));
}

TEST(CanvasEditTest, CanvasColourReflattensOnlyBeforeEdits)
{
    QImage transparent(40, 40, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    FontMatcherController c{noFonts().engine, noFonts().db};
    c.adoptSampleImage(transparent, QStringLiteral("x"), QStringLiteral("x"));
    // Before any edit the picture is flattened again from its transparent original, so the
    // see-through pixel turns black with the canvas.
    c.setIsCanvasDark(true);
    EXPECT_EQ(c.currentWorkingImage().pixel(5, 5), qRgb(0, 0, 0));
    c.applyBrushStroke({QVariant::fromValue(QPointF(30, 30))}, 1, false, false);
    // After a stroke the background stays as it was. Flattening the original once more would lose
    // the stroke, so pixel (5, 5), well away from it, must remain black.
    c.setIsCanvasDark(false);
    EXPECT_EQ(c.currentWorkingImage().pixel(5, 5), qRgb(0, 0, 0));
}

TEST(CanvasEditTest, ResetMatcherKeepsHistoryAndSettings)
{
    FontMatcherController c{noFonts().engine, noFonts().db};
    c.adoptSampleImage(barsImage(60, 40, {}), QStringLiteral("x"), QStringLiteral("x"));
    c.setBrushSize(40);
    c.rotateImage(90);
    c.setCurrentStep(3);
    c.resetMatcher();
    EXPECT_FALSE(c.hasImage());
    EXPECT_EQ(c.currentStep(), 1);
    EXPECT_EQ(c.brushSize(), 40);
    EXPECT_TRUE(c.canUndo());
    c.undo();
    EXPECT_TRUE(c.hasImage());
    // The width tells which image came back: 60 is the one before the rotation, while the turned
    // image was 40 wide.
    EXPECT_EQ(c.sourceImageWidth(), 60);
}

TEST(CanvasEditTest, TheViewIsServedEachControllersCurrentImage)
{
    QString oldAddress;
    {
        FontMatcherController a{noFonts().engine, noFonts().db};
        FontMatcherController b{noFonts().engine, noFonts().db};
        // The two images differ in size, so a picture served for the wrong controller shows at
        // once.
        a.adoptSampleImage(barsImage(60, 40, {}), QStringLiteral("x"), QStringLiteral("x"));
        b.adoptSampleImage(barsImage(30, 20, {}), QStringLiteral("y"), QStringLiteral("y"));
        const QString prefix = QStringLiteral("image://matchershown/");
        ASSERT_TRUE(a.sourceImageDataUrl().startsWith(prefix));
        // Asks the provider as the view does, with the part of the address after the prefix, and
        // checks that the size reported through the pointer agrees with the image returned. For an
        // address that serves nothing both are 0 x 0.
        const auto served = [&](const QString& address) {
            QSize size;
            const QImage image =
                MatcherShownImageProvider().requestImage(address.mid(prefix.size()), &size, QSize());
            EXPECT_EQ(size, image.size());
            return image.size();
        };
        EXPECT_EQ(served(a.sourceImageDataUrl()), QSize(60, 40));
        EXPECT_EQ(served(b.sourceImageDataUrl()), QSize(30, 20));
        // The crop the letters come from is served the same way.
        a.setCropX(10);
        a.setCropY(5);
        a.setCropWidth(30);
        a.setCropHeight(20);
        a.performSegmentation();
        ASSERT_TRUE(a.croppedImageDataUrl().startsWith(prefix));
        EXPECT_EQ(served(a.croppedImageDataUrl()), QSize(30, 20));
        // It is cut out of the image as it was when the letters were found,
        // whatever the canvas does later.
        const QString cropAddress = a.croppedImageDataUrl().mid(prefix.size());
        // The expected crop is cut from the served image with the same rectangle, (10, 5, 30, 20),
        // and is taken before the rotation below, so it can be compared again afterwards.
        const QImage cropped =
            MatcherShownImageProvider::shownImage(a.sourceImageDataUrl().mid(prefix.size())).copy(10, 5, 30, 20);
        EXPECT_EQ(MatcherShownImageProvider::shownImage(cropAddress), cropped);

        // Every edit gives a new address (the view caches by address) and
        // the edited image.
        const QString before = a.sourceImageDataUrl();
        a.rotateImage(90);
        EXPECT_EQ(MatcherShownImageProvider::shownImage(cropAddress), cropped);
        EXPECT_NE(a.sourceImageDataUrl(), before);
        EXPECT_EQ(served(a.sourceImageDataUrl()), QSize(40, 60));
        a.undo();
        EXPECT_EQ(served(a.sourceImageDataUrl()), QSize(60, 40));

        // A reset shows nothing, and its old address serves nothing either.
        oldAddress = a.sourceImageDataUrl();
        a.resetMatcher();
        EXPECT_TRUE(a.sourceImageDataUrl().isEmpty());
        EXPECT_EQ(served(oldAddress), QSize(0, 0));
        EXPECT_EQ(served(b.sourceImageDataUrl()), QSize(30, 20));
        // The address is kept outside the block so that it can be asked for once both controllers
        // are destroyed.
        oldAddress = b.sourceImageDataUrl();
    }
    // A controller that is gone serves nothing.
    EXPECT_TRUE(MatcherShownImageProvider::shownImage(oldAddress.section(QLatin1Char('/'), 3)).isNull());
}

// ---- Letters ----

// Words as hb-view sets them: slanted letters sharing columns (Nimbus Roman
// Italic), letters joined by a stroke (E and S of Lobster Two, cut at their
// thinnest column to fit the word), a word at three sizes. One letter
// each, left to right, whether the word is typed before the letters are
// found or after; the whole image is the crop.
TEST(GlyphListTest, SlantedAndJoinedLettersAreSeparated)
{
    struct Case {
        const char* file;
        const char* word;
    };
    const Case cases[] = {
        {"lobster-two-design.png", "DESIGN"},
        {"nimbus-roman-italic-design.png", "DESIGN"},
        {"dejavu-serif-hamburg-48.png", "Hamburg"},
        {"dejavu-serif-hamburg-96.png", "Hamburg"},
        {"dejavu-serif-hamburg-200.png", "Hamburg"},
    };
    for (const Case& test : cases)
        for (const bool wordFirst : {false, true}) {
            SCOPED_TRACE(std::string(test.file) + (wordFirst ? ", word first" : ", word after"));
            FontMatcherController c{noFonts().engine, noFonts().db};
            FeedbackLog log(c);
            c.loadImageFile(QString::fromStdString(fixturePath(std::string("matcher/") + test.file).string()));
            ASSERT_TRUE(c.hasImage());
            // The crop set on loading leaves out a margin on every side; the whole image is needed
            // here so that no letter is cut at the edge.
            c.setCropX(0);
            c.setCropY(0);
            c.setCropWidth(c.sourceImageWidth());
            c.setCropHeight(c.sourceImageHeight());
            // The word can reach the letters in two ways: set beforehand, it is applied by
            // performSegmentation() itself; otherwise distributeWord() applies it to letters
            // already found. Both must end in the same list.
            if (wordFirst)
                c.setPredictedWord(QString::fromLatin1(test.word));
            c.performSegmentation();
            if (!wordFirst)
                c.distributeWord(QString::fromLatin1(test.word));
            const std::vector<ExtractedGlyph>& letters = c.glyphList();
            ASSERT_EQ(letters.size(), std::strlen(test.word));
            EXPECT_TRUE(log.last().success) << log.last().message.toStdString();
            for (std::size_t i = 0; i < letters.size(); ++i)
                EXPECT_EQ(letters[i].character, QString(QLatin1Char(test.word[i])));
            // Centres are compared, not edges, because slanted letters share columns and their
            // boxes may overlap even when the order is right.
            for (std::size_t i = 1; i < letters.size(); ++i)
                EXPECT_LT(letters[i - 1].box.center().x(), letters[i].box.center().x()) << i;
        }
}

// Two letters joined by a thin stroke are cut there for a word that needs
// them; a word with more letters than can be found is said so, and a
// shorter word typed after a longer one gives back the letters as found.
TEST(GlyphListTest, AWordTheLettersCannotFitIsReported)
{
    FontMatcherController c{noFonts().engine, noFonts().db};
    FeedbackLog log(c);
    // The second bar covers columns 40 to 51, the thin joining stroke 52 to 59 and the last bar 60
    // to 69. They touch, so the first segmentation sees one shape 30 wide beside the separate bar
    // at 10.
    c.adoptSampleImage(barsImage(100, 60, {QRect(10, 10, 10, 40), QRect(40, 10, 12, 40), QRect(52, 28, 8, 3),
                                           QRect(60, 10, 10, 40)}),
                       QStringLiteral("x"), QStringLiteral("x"));
    c.setCropX(0);
    c.setCropY(0);
    c.setCropWidth(100);
    c.setCropHeight(60);
    c.performSegmentation();
    ASSERT_EQ(c.glyphList().size(), 2u);
    c.distributeWord(QStringLiteral("abc"));  // cut in the joining stroke
    ASSERT_EQ(c.glyphList().size(), 3u);
    EXPECT_TRUE(log.last().success);
    EXPECT_EQ(c.glyphList()[1].box.left(), 40);
    // The cut may fall anywhere in the joining stroke, so the left part must reach at least column
    // 51 and the right part must start no later than 60. The outer edges, 40 and 69, stay exact.
    EXPECT_GE(c.glyphList()[1].box.right(), 51);
    EXPECT_LE(c.glyphList()[2].box.left(), 60);
    EXPECT_EQ(c.glyphList()[2].box.right(), 69);
    c.distributeWord(QStringLiteral("abcdefgh"));  // nothing wide enough left
    EXPECT_FALSE(log.last().success);
    EXPECT_TRUE(log.last().message.startsWith(QStringLiteral("Found "))) << log.last().message.toStdString();
    c.distributeWord(QStringLiteral("ab"));
    ASSERT_EQ(c.glyphList().size(), 2u);
    // The shorter word undoes the cut: the box is again the whole joined shape, columns 40 to 69.
    EXPECT_EQ(c.glyphList()[1].box, QRect(40, 10, 30, 40));
}


// Gives the controller an image with the wanted number of separate bars, each 10 wide and 40 high
// with gaps of 10, and sets the crop to the whole of it. Bar i starts at 10 + 20 * i, so three
// bars start at 10, 30 and 50 in an image 80 wide. The controller is returned so that a call can
// follow directly.
FontMatcherController& withBars(FontMatcherController& c, int count)
{
    std::vector<QRect> bars;
    for (int i = 0; i < count; ++i)
        bars.emplace_back(10 + 20 * i, 10, 10, 40);
    c.adoptSampleImage(barsImage(20 * count + 20, 60, bars), QStringLiteral("x"), QStringLiteral("x"));
    c.setCropX(0);
    c.setCropY(0);
    c.setCropWidth(20 * count + 20);
    c.setCropHeight(60);
    return c;
}

TEST(GlyphListTest, SegmentationReportsAndMirrors)
{
    FontMatcherController c{noFonts().engine, noFonts().db};
    FeedbackLog log(c);
    // Without an image the request is answered with a message rather than ignored.
    c.performSegmentation();
    EXPECT_EQ(log.last().message, QStringLiteral("No source image loaded"));
    withBars(c, 3).performSegmentation();
    EXPECT_EQ(log.last().message, QStringLiteral("Extracted 3 character glyphs"));
    ASSERT_EQ(c.extractedGlyphs().size(), 3);
    // extractedGlyphs() offers the same letters as maps; the second bar of withBars() starts at
    // 30.
    const QVariantMap second = c.extractedGlyphs().at(1).toMap();
    EXPECT_EQ(second.value(QStringLiteral("boxX")).toInt(), 30);
    EXPECT_EQ(second.value(QStringLiteral("boxHeight")).toInt(), 40);
    // The sample height now comes from the letters found, replacing the starting value of 52.
    EXPECT_EQ(c.sampleGlyphHeight(), 40);

    FontMatcherController uniform{noFonts().engine, noFonts().db};
    FeedbackLog uniformLog(uniform);
    uniform.adoptSampleImage(barsImage(80, 50, {}), QStringLiteral("x"), QStringLiteral("x"));
    uniform.performSegmentation();
    EXPECT_EQ(uniformLog.last().message, QStringLiteral("Extracted 0 character glyphs"));
    // Finding no letters in a plain picture is a valid result, not a failure.
    EXPECT_TRUE(uniformLog.last().success);
    EXPECT_EQ(uniform.sampleGlyphHeight(), 35);  // the crop's height, 0.7 of 50
}

TEST(GlyphListTest, WordsAreSpreadOneCharacterPerLetter)
{
    struct Case {
        const char* name;
        int glyphs;
        QString word;
        QString stored;
        std::vector<int> codePoints;
    };
    // The word is stored trimmed but whole, even when there are too few letters: five letters take
    // H, a, m, b and u, and "Hamburg" remains the word. Letters left over get code point 0.
    // U+1D400 takes two UTF-16 units in a QString, so spreading by unit would split it over two
    // letters.
    const Case cases[] = {
        {"Hamburg with spaces on 5", 5, QStringLiteral(" Hamburg "), QStringLiteral("Hamburg"),
         {'H', 'a', 'm', 'b', 'u'}},
        {"two letters on 4", 4, QStringLiteral("ab"), QStringLiteral("ab"), {'a', 'b', 0, 0}},
        {"a letter beyond the BMP stays whole", 2, QString::fromUtf8("\xF0\x9D\x90\x80" "b"),
         QString::fromUtf8("\xF0\x9D\x90\x80" "b"), {0x1D400, 'b'}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FontMatcherController c{noFonts().engine, noFonts().db};
        withBars(c, k.glyphs).performSegmentation();
        ASSERT_EQ(int(c.glyphList().size()), k.glyphs);
        QSignalSpy words(&c, &FontMatcherController::predictedWordChanged);
        c.distributeWord(k.word);
        EXPECT_EQ(c.predictedWord(), k.stored);
        EXPECT_EQ(words.count(), 1);
        std::vector<int> got;
        for (const ExtractedGlyph& g : c.glyphList())
            got.push_back(g.codePoint);
        EXPECT_EQ(got, k.codePoints);
    }
    // The word of an earlier segmentation is spread again, whole characters.
    FontMatcherController again{noFonts().engine, noFonts().db};
    withBars(again, 2);
    // There are no letters yet, so the word is just remembered until performSegmentation() finds
    // some. The literal is written in two pieces because a "b" directly after \x80 would be read
    // as another hex digit.
    again.distributeWord(QString::fromUtf8("\xF0\x9D\x90\x80" "b"));
    again.performSegmentation();
    ASSERT_EQ(again.glyphList().size(), 2u);
    EXPECT_EQ(again.glyphList()[0].codePoint, 0x1D400);
    EXPECT_EQ(again.glyphList()[1].character, QStringLiteral("b"));
}

TEST(GlyphListTest, CharacterEditsAndRemoval)
{
    FontMatcherController c{noFonts().engine, noFonts().db};
    withBars(c, 3).performSegmentation();
    c.distributeWord(QStringLiteral("xyz"));
    // The text is trimmed and may hold several characters; the code point is that of the first, f.
    // The word is then put together again from the letters: x, ffi and z give "xffiz".
    c.updateGlyphCharacter(1, QStringLiteral("  ffi "));
    EXPECT_EQ(c.glyphList()[1].character, QStringLiteral("ffi"));
    EXPECT_EQ(c.glyphList()[1].codePoint, int('f'));
    EXPECT_EQ(c.predictedWord(), QStringLiteral("xffiz"));
    // An emptied letter stays in the list and adds nothing to the word.
    c.updateGlyphCharacter(1, QString());
    EXPECT_EQ(c.predictedWord(), QStringLiteral("xz"));
    c.updateGlyphCharacter(7, QStringLiteral("q"));  // ignored

    c.setActiveGlyphIndex(2);
    FeedbackLog log(c);
    // Removing the active last letter moves the choice to the new last one, from 2 to 1, so the
    // index stays within the list.
    c.removeGlyph(2);
    EXPECT_EQ(c.activeGlyphIndex(), 1);
    EXPECT_EQ(log.last().message, QStringLiteral("Removed glyph tile"));
    c.removeGlyph(0);
    // The same index is used twice because the remaining letter has moved down to 0.
    c.removeGlyph(0);
    EXPECT_TRUE(c.glyphList().empty());
    EXPECT_EQ(c.activeGlyphIndex(), -1);
}

TEST(GlyphListTest, PickingAndMerging)
{
    // Two strokes of one letter side by side, and a second letter.
    FontMatcherController c{noFonts().engine, noFonts().db};
    c.adoptSampleImage(barsImage(200, 200, {QRect(20, 20, 10, 60), QRect(40, 20, 10, 60), QRect(100, 20, 10, 60)}),
                       QStringLiteral("x"), QStringLiteral("x"));
    FeedbackLog log(c);
    c.pickShapeAt(105, 50, false);
    EXPECT_EQ(log.last().message, QStringLiteral("Selected Letter #1"));
    c.pickShapeAt(25, 50, false);
    // The new letter sorts before the first: it is Letter #1 now.
    EXPECT_EQ(log.last().message, QStringLiteral("Selected Letter #1"));
    EXPECT_EQ(c.activeGlyphIndex(), 0);
    // With the last argument true the shape joins the active letter, #1 from the pick before. Its
    // box becomes the union of columns 20 to 29 and 40 to 49, which is 30 wide.
    c.pickShapeAt(45, 50, true);
    EXPECT_EQ(log.last().message, QStringLiteral("Merged shape into Letter #1 (2 shapes total)"));
    EXPECT_EQ(c.glyphList()[0].box, QRect(20, 20, 30, 60));
    // This point is on the background, where the connected area is far larger than a letter, so it
    // is refused with a message.
    c.pickShapeAt(150, 150, false);
    EXPECT_EQ(log.last().message,
              QStringLiteral("Selected area too large. Try lowering tolerance or click directly on letter stroke."));
    c.pickShapeAt(500, 5, false);  // outside: silent
    EXPECT_EQ(log.entries.size(), 4u);
    // The two picks that found nothing left no step in the history, so this undo takes back the
    // merge and the letter has one shape again.
    c.undo();
    EXPECT_EQ(c.glyphList()[0].shapeCount, 1);
}

}  // namespace

namespace {

// "Hamburg" set by hb-view in DejaVu Sans (tools/make-matcher-sample.sh).
TEST(GlyphListTest, HamburgSampleGivesSevenLettersInOrder)
{
    FontMatcherController c{noFonts().engine, noFonts().db};
    // Attached before loading, so that a failed load can show its own message in the assertion
    // below.
    FeedbackLog log(c);
    c.loadImageFile(QString::fromStdString(Kernova::Test::fixturePath("matcher/hamburg.png").string()));
    ASSERT_TRUE(c.hasImage()) << log.last().message.toStdString();
    // The crop is left as loading set it; the seven letters must be found inside that inset.
    c.performSegmentation();
    EXPECT_EQ(log.last().message, QStringLiteral("Extracted 7 character glyphs"));
    c.distributeWord(QStringLiteral("Hamburg"));
    const auto& glyphs = c.glyphList();
    ASSERT_EQ(glyphs.size(), 7u);
    // These upright letters share no columns, so each box must end before the next one starts, a
    // stricter rule than comparing centres.
    for (std::size_t i = 1; i < glyphs.size(); ++i)
        EXPECT_LT(glyphs[i - 1].box.right(), glyphs[i].box.left()) << i;
    QString word;
    for (const ExtractedGlyph& g : glyphs)
        word += g.character;
    EXPECT_EQ(word, QStringLiteral("Hamburg"));
    // The shapes agree with the letters: m is the widest, g reaches lowest,
    // H and b are taller than a.
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (i != 2) {
            EXPECT_GT(glyphs[2].box.width(), glyphs[i].box.width()) << i;
        }
        if (i != 6) {
            EXPECT_GT(glyphs[6].box.bottom(), glyphs[i].box.bottom()) << i;
        }
    }
    // The y axis points down, so a smaller top means a taller letter. Indexes 0, 1 and 3 are H, a
    // and b.
    EXPECT_LT(glyphs[0].box.top(), glyphs[1].box.top());
    EXPECT_LT(glyphs[3].box.top(), glyphs[1].box.top());
}

}  // namespace
