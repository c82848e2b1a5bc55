// Image intake of the matcher controller: accepted suffixes and messages,
// decoding by content, refused files, the canvas colour of images with
// transparency, drops and the clipboard.
#include "matcher/ImageIntake.h"
#include "matcher/MatcherImage.h"
#include "tests/matcher/MatcherControllerTestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace Kernova::Test;

// A suffix is accepted whatever its case and whatever blanks surround it, as "JPG " and " Jpeg"
// show, but it must match as a whole: "pngx" begins with an accepted suffix and is still refused.
TEST(ImageSuffixTest, AcceptedSuffixes)
{
    struct Case {
        const char* suffix;
        bool accepted;
    };
    const Case cases[] = {{"jpg", true}, {"JPG ", true}, {" Jpeg", true}, {"png", true}, {"WEBP", true},
                          {"gif", false}, {"bmp", false}, {"", false}, {"pngx", false}};
    for (const Case& c : cases)
        EXPECT_EQ(ImageIntake::isSupportedImageSuffix(QString::fromLatin1(c.suffix)), c.accepted) << c.suffix;
}

// The intake has three separate reasons to refuse a file (its suffix, its absence, its content),
// and the exact message tells which one applied. The paths are built so that one reason alone can
// explain each refusal.
TEST(ImageIntakeTest, FilesAcceptedOrRefusedWithTheirMessages)
{
    const QImage small = barsImage(40, 30, {QRect(5, 5, 10, 20)});
    const QString png = saveImage(small, "sample.png", "PNG");
    // The explicit format makes Qt write PNG bytes whatever the name says. The file therefore
    // loads only if the decoder goes by content instead of trusting ".jpg".
    const QString pngNamedJpg = saveImage(small, "disguised.jpg", "PNG");
    // The bytes are a valid PNG here too, so only the suffix can be the cause of the refusal. The
    // same holds for the file without a suffix, which the message reports as ".unknown".
    const QString gif = saveImage(small, "picture.gif", "PNG");
    const QString bare = saveImage(small, "nosuffix", "PNG");
    const QString broken = QString::fromStdString((makeTempDir("broken") / "broken.png").string());
    writeTextFile(broken.toStdString(), "not an image at all");
    const QString fifo = QString::fromStdString((makeTempDir("fifo") / "pipe.png").string());
    // Opening a pipe for reading blocks until a writer comes, and none does here. An intake that
    // opened it would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

    struct Case {
        const char* name;
        QString path;
        QString message;
        bool loads;
    };
    // The missing file keeps a .png ending so that it passes the suffix check and gets as far as
    // the check for existence. Messages carry the bare file name, without its folder.
    const Case cases[] = {
        {"png", png, QStringLiteral("Loaded sample.png (40x30)"), true},
        {"png named jpg decodes by content", pngNamedJpg, QStringLiteral("Loaded disguised.jpg (40x30)"), true},
        {"gif refused", gif, QStringLiteral("Unsupported format (.gif). Only JPG, PNG, and WebP files are supported."),
         false},
        {"no suffix", bare,
         QStringLiteral("Unsupported format (.unknown). Only JPG, PNG, and WebP files are supported."), false},
        {"missing", png + QStringLiteral(".gone.png"), QStringLiteral("File does not exist: sample.png.gone.png"), false},
        {"undecodable", broken, QStringLiteral("Failed to decode image file: broken.png"), false},
        {"a pipe is not read", fifo, QStringLiteral("Failed to decode image file: pipe.png"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller for each case, so hasImage() cannot be true because of an image that
        // an earlier case loaded.
        FontMatcherController controller(noFonts().engine, noFonts().db);
        FeedbackLog log(controller);
        controller.loadImageFile(c.path);
        // Exactly one report per attempt: a refusal must not be followed by a second message from
        // a later step.
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.last().message, c.message);
        EXPECT_EQ(log.last().success, c.loads);
        EXPECT_EQ(controller.hasImage(), c.loads);
    }
    // An empty path is not an error: the call returns without any feedback, unlike a path to a
    // missing file.
    FontMatcherController controller(noFonts().engine, noFonts().db);
    FeedbackLog log(controller);
    controller.loadImageFile(QString());
    EXPECT_TRUE(log.entries.empty());
}

// The cap counts pixels, width times height, and is inclusive: 300 x 200 = 60000 passes a cap of
// 60000 and is refused at 59999. A refusal shows as a null image.
TEST(ImageIntakeTest, PixelCapRefusesBeforeDecoding)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    barsImage(300, 200, {QRect(10, 10, 20, 20)}).save(&out, "PNG");
    struct Case {
        const char* name;
        qint64 cap;
        bool decodes;
    };
    const Case cases[] = {{"under the cap", 60000, true}, {"one pixel over", 59999, false},
                          {"the default cap", MatcherImage::kMaxPixels, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reads through its own buffer, so decoding starts at the first byte again and
        // not where the previous case stopped.
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        EXPECT_EQ(!MatcherImage::decodeImage(&in, "PNG", c.cap).isNull(), c.decodes);
    }
    // A 50-megapixel photograph is still admitted.
    EXPECT_GE(MatcherImage::kMaxPixels, 50LL * 1000 * 1000);
}

// The ink covers 80 x 40 pixels from (20, 10), which leaves a transparent margin. Pixel (0, 0) of
// the working image therefore shows the canvas colour and not the ink.
QImage transparentWith(QColor ink)
{
    QImage image(120, 60, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(20, 10, 80, 40, ink);
    p.end();
    return image;
}

// Adopting an image with transparency picks the canvas that contrasts with its visible pixels:
// white ink turns it dark, black ink turns it light. With no visible pixel there is nothing to
// contrast with, and the current setting stays.
TEST(ImageIntakeTest, CanvasColourOfTransparentImages)
{
    // Even rows are white and odd rows black, all opaque. Sampling rows 0, 2, 4 and so on meets
    // only white and chooses the dark canvas; reading every row would find as much black as white.
    // The corner stays white because row 0 covers the canvas there.
    QImage stripes(40, 250, QImage::Format_ARGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, y % 2 == 0 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 255));
    QImage clear(50, 50, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);

    struct Case {
        const char* name;
        QImage image;
        bool darkBefore;
        bool darkAfter;
        QRgb corner;  // working image at (0, 0)
    };
    const Case cases[] = {
        {"white letters on transparency", transparentWith(Qt::white), false, true, qRgb(0, 0, 0)},
        {"black letters on transparency", transparentWith(Qt::black), true, false, qRgb(255, 255, 255)},
        {"fully transparent keeps the colour (light)", clear, false, false, qRgb(255, 255, 255)},
        {"fully transparent keeps the colour (dark)", clear, true, true, qRgb(0, 0, 0)},
        {"250 rows sampled every second row", stripes, false, true, qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontMatcherController controller(noFonts().engine, noFonts().db);
        // In the cases where the ink decides, the setting starts as the opposite of the expected
        // one, so a canvas colour left untouched would fail.
        controller.setIsCanvasDark(c.darkBefore);
        controller.adoptSampleImage(c.image, QStringLiteral("x"), QStringLiteral("ok"));
        EXPECT_EQ(controller.isCanvasDark(), c.darkAfter);
        // The working image is already flattened onto the canvas colour, so later steps need not
        // handle alpha.
        EXPECT_FALSE(controller.currentWorkingImage().hasAlphaChannel());
        EXPECT_EQ(controller.currentWorkingImage().pixel(0, 0), c.corner);
    }
}

// A new image discards what belonged to the old one (undo history, zoom, tool, active glyph,
// crop), while the selection tolerance is kept as a setting of the user.
TEST(ImageIntakeTest, AdoptingResetsTheEditingState)
{
    FontMatcherController controller(noFonts().engine, noFonts().db);
    controller.adoptSampleImage(barsImage(1000, 500, {QRect(100, 100, 50, 200)}), QStringLiteral("a"),
                                QStringLiteral("first"));
    controller.setZoomLevel(3);
    controller.setCurrentTool(QStringLiteral("brush"));
    controller.rotateImage(90);
    controller.setSelectionTolerance(50);
    // Without a recorded step to undo, the later check that the history is empty would pass
    // without proving anything.
    ASSERT_TRUE(controller.canUndo());
    FeedbackLog log(controller);
    controller.adoptSampleImage(barsImage(1000, 500, {}), QStringLiteral("b"), QStringLiteral("second"));
    EXPECT_FALSE(controller.canUndo());
    EXPECT_FALSE(controller.canRedo());
    EXPECT_DOUBLE_EQ(controller.zoomLevel(), 1.0);
    EXPECT_EQ(controller.currentTool(), QStringLiteral("select"));
    EXPECT_EQ(controller.activeGlyphIndex(), -1);
    EXPECT_EQ(controller.selectionTolerance(), 50);
    EXPECT_EQ(controller.sourceImagePath(), QStringLiteral("b"));
    // The crop is set anew from the size of the second image: 50 is a twentieth of its width of
    // 1000, and 350 is seven tenths of its height of 500.
    EXPECT_DOUBLE_EQ(controller.cropX(), 50);
    EXPECT_DOUBLE_EQ(controller.cropHeight(), 350);
    EXPECT_EQ(log.last().message, QStringLiteral("second"));
}

// A dropped text may be a URL or a plain path. The text as given takes precedence when such a file
// exists; otherwise the blanks around it are dropped. Both "space.png " and "space.png" lie in the
// same folder, so trimming too early would load the wrong one without an error.
TEST(ImageIntakeTest, DroppedUrlsAndPaths)
{
    const QImage image = barsImage(30, 20, {});
    const QString spaced = saveImage(image, "with space.png", "PNG");
    // A name that ends in a space, beside one that does not: the space is
    // part of the name whenever such a file is there.
    const QString trailing = saveImage(image, "space.png ", "PNG");
    const QString plain = saveImage(barsImage(40, 20, {}), "space.png", "PNG");
    struct Case {
        const char* name;
        QString dropped;
        QString expected;
    };
    const Case cases[] = {
        {"file URL with %20", QUrl::fromLocalFile(spaced).toString(QUrl::FullyEncoded), spaced},
        {"upper-case scheme", QStringLiteral("FILE://") + QUrl::fromLocalFile(spaced).toString(QUrl::FullyEncoded).mid(7),
         spaced},
        {"plain path with spaces around", QStringLiteral("  ") + spaced + QStringLiteral(" "), spaced},
        {"plain path whose name ends in a space", trailing, trailing},
        {"file URL whose name ends in a space", QUrl::fromLocalFile(trailing).toString(QUrl::FullyEncoded), trailing},
        {"the name without its space", plain, plain},
        {"a line break after a name", plain + QStringLiteral("\n"), plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontMatcherController controller(noFonts().engine, noFonts().db);
        FeedbackLog log(controller);
        controller.loadDroppedImage(c.dropped);
        EXPECT_TRUE(controller.hasImage()) << log.last().message.toStdString();
        EXPECT_EQ(controller.sourceImagePath(), c.expected);
    }
}

TEST(ImageIntakeTest, OpenDialogAsksTheChooser)
{
    const QString png = saveImage(barsImage(30, 20, {}), "chosen.png", "PNG");
    FontMatcherController controller(noFonts().engine, noFonts().db);
    QString title;
    QStringList filters;
    QString answer = png;
    // The chooser stands in for the native dialog. It captures answer by reference, so clearing
    // that variable later makes the same chooser act like a cancelled dialog.
    controller.setImageFileChooser([&](const QString& t, const QStringList& f) {
        title = t;
        filters = f;
        return answer;
    });
    controller.openImageDialog();
    EXPECT_TRUE(controller.hasImage());
    EXPECT_EQ(title, QStringLiteral("Select Sample Image (JPG, PNG, WebP)"));
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Supported Images (*.jpg *.jpeg *.png *.webp)"),
                                    QStringLiteral("JPEG Images (*.jpg *.jpeg)"), QStringLiteral("PNG Images (*.png)"),
                                    QStringLiteral("WebP Images (*.webp)")}));
    // Cancelling reports nothing and keeps the image.
    FeedbackLog log(controller);
    answer.clear();
    controller.openImageDialog();
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(controller.hasImage());
}

// Writing to a device gives Qt no file name from which to derive a format, so the caller has to
// name one.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The clipboard is searched in a fixed order, and raw image data that is present but broken ends
// the search, even with a valid JPEG beside it. Paths and URLs are loaded as files and report
// "Loaded", raw data reports "Pasted".
TEST(ClipboardIntakeTest, SourcesInOrder)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    const QImage image = barsImage(64, 32, {QRect(4, 4, 8, 20)});
    const QString png = saveImage(image, "quoted.png", "PNG");
    const QString bmp = saveImage(image, "quoted.bmp", "BMP");

    struct Case {
        const char* name;
        // A factory instead of a ready object, because the clipboard takes ownership of the data
        // it is given and deletes it when the next case replaces it.
        std::function<QMimeData*()> make;
        QString message;
        bool loads;
    };
    const QString noImage = QStringLiteral("No image found in clipboard. Please copy a JPG, PNG, or WebP image.");
    const std::vector<Case> cases = {
        {"valid image/png",
         [&] {
             auto* m = new QMimeData;
             m->setData(QStringLiteral("image/png"), encoded(image, "PNG"));
             return m;
         },
         QStringLiteral("Pasted image (64x32)"), true},
        {"broken image/png does not fall through to image/jpeg",
         [&] {
             auto* m = new QMimeData;
             m->setData(QStringLiteral("image/png"), QByteArray("broken bytes"));
             m->setData(QStringLiteral("image/jpeg"), encoded(image, "JPG"));
             return m;
         },
         noImage, false},
        {"double-quoted path to a PNG",
         [&] {
             auto* m = new QMimeData;
             m->setText(QStringLiteral("\"") + png + QStringLiteral("\""));
             return m;
         },
         QStringLiteral("Loaded quoted.png (64x32)"), true},
        {"quoted path to a BMP",
         [&] {
             // A path with an unsupported suffix gives the general clipboard message here, not the
             // "Unsupported format" one that loading the file directly would give.
             auto* m = new QMimeData;
             m->setText(QStringLiteral("'") + bmp + QStringLiteral("'"));
             return m;
         },
         noImage, false},
        {"file URL of a PNG",
         [&] {
             auto* m = new QMimeData;
             // The BMP comes first on purpose: the search has to pass over an unsupported URL and
             // take the PNG after it.
             m->setUrls({QUrl::fromLocalFile(bmp), QUrl::fromLocalFile(png)});
             return m;
         },
         QStringLiteral("Loaded quoted.png (64x32)"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard->setMimeData(c.make());
        FontMatcherController controller(noFonts().engine, noFonts().db);
        FeedbackLog log(controller);
        controller.pasteFromClipboard();
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.last().message, c.message);
        EXPECT_EQ(controller.hasImage(), c.loads);
        // Raw data has no file behind it, so a fixed label takes the place of the path.
        if (c.loads && c.message.startsWith(QStringLiteral("Pasted"))) {
            EXPECT_EQ(controller.sourceImagePath(), QStringLiteral("Clipboard Image"));
        }
    }
    // The clipboard is shared by the whole process; emptying it keeps the last case from reaching
    // tests that run later.
    clipboard->clear();
}

}  // namespace
