// Image intake of the matcher controller: the open dialog, drops, pastes
// and adopting a decoded image.
#include "matcher/FontMatcherController.h"

#include "matcher/ImageIntake.h"
#include "matcher/MatcherImage.h"
#include "matcher/MatcherShownImageProvider.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>

// Common end of the dialog, drop and clipboard routes. A null image with a message is reported as
// a failure; a null image with an empty message ends silently. Either way the present sample stays
// untouched.
void FontMatcherController::loadImageFile(const QString& path)
{
    const ImageIntake::FileResult result = ImageIntake::readImageFile(path);
    if (result.image.isNull()) {
        if (!result.message.isEmpty())
            emit actionFeedback(result.message, false);
        return;
    }
    adoptSampleImage(result.image, path, result.message);
}

// Replaces the whole sample state, so the image must not be null: both callers check that first,
// and the brush colour below is read from pixel (0, 0).
void FontMatcherController::adoptSampleImage(const QImage& image, const QString& source, const QString& message)
{
    loadedImage = image;
    if (image.hasAlphaChannel()) {
        // With no verdict from canvasDarkFor the present canvas stays. The canvas must be settled
        // before the flattening below, which blends onto it.
        if (const auto dark = MatcherImage::canvasDarkFor(image)) {
            m_isCanvasDark = *dark;
            emit isCanvasDarkChanged();
        }
        workingImage = MatcherImage::flattenOnCanvas(image, m_isCanvasDark);
    } else {
        workingImage = image.convertToFormat(QImage::Format_RGB32);
    }
    undoStack.clear();
    redoStack.clear();
    emit canUndoRedoChanged();
    // Read from the flattened image, not the original: for a picture with alpha the corner pixel
    // already includes the canvas.
    m_brushColor = QColor::fromRgb(workingImage.pixel(0, 0));
    emit brushColorChanged();
    m_sourceImagePath = source;
    // The original image is published, with its alpha, while picking and editing state above
    // starts from the flattened copy.
    m_sourceImageDataUrl = MatcherShownImageProvider::publish(m_shownImageId, image);
    m_imageRotation = 0;
    m_activeGlyphIndex = -1;
    m_zoomLevel = 1.0;
    m_panX = 0;
    m_panY = 0;
    m_currentTool = QStringLiteral("select");
    // Emptied before the rebuild, so the list shown holds no letter of the previous sample.
    glyphs.clear();
    rebuildGlyphList();
    emit imageRotationChanged();
    emit activeGlyphIndexChanged();
    emit zoomLevelChanged();
    emit panOffsetChanged();
    emit currentToolChanged();
    emit imageChanged();
    resetCrop();
    emit actionFeedback(message, true);
    // A run is likely to follow: its font list is read meanwhile.
    readFontListAhead();
}

void FontMatcherController::openImageDialog()
{
    static const QString kTitle = QStringLiteral("Select Sample Image (JPG, PNG, WebP)");
    static const QStringList kFilters = {
        QStringLiteral("Supported Images (*.jpg *.jpeg *.png *.webp)"),
        QStringLiteral("JPEG Images (*.jpg *.jpeg)"),
        QStringLiteral("PNG Images (*.png)"),
        QStringLiteral("WebP Images (*.webp)"),
    };
    QString chosen;
    // A chooser that has been set replaces the Qt dialog and gets the filters as a list; Qt wants
    // them in one string joined by ";;".
    if (m_chooser) {
        chosen = m_chooser(kTitle, kFilters);
    } else {
        chosen = QFileDialog::getOpenFileName(nullptr, kTitle, QString(), kFilters.join(QStringLiteral(";;")));
    }
    // An empty path means the dialog was cancelled: nothing is loaded or reported.
    if (!chosen.isEmpty())
        loadImageFile(chosen);
}

void FontMatcherController::loadDroppedImage(const QString& fileUrlOrPath)
{
    loadImageFile(ImageIntake::pathFromDrop(fileUrlOrPath));
}

// Tries the clipboard's forms in a fixed order and stops at the first that serves: image data,
// pixmap, named image bytes, file URLs, then text holding a path. Pixels therefore win over a path
// copied along with them.
void FontMatcherController::pasteFromClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        emit actionFeedback(QStringLiteral("Clipboard unavailable"), false);
        return;
    }
    const QMimeData* mime = clipboard->mimeData();
    QImage image = clipboard->image();
    // A null first answer is asked for once more before the other forms are tried.
    if (image.isNull())
        image = clipboard->image();
    if (image.isNull() && mime && mime->hasImage())
        image = qvariant_cast<QImage>(mime->imageData());
    if (image.isNull()) {
        const QPixmap pixmap = clipboard->pixmap();
        if (!pixmap.isNull())
            image = pixmap.toImage();
    }
    // Named image bytes: only the first present format is tried.
    if (image.isNull() && mime)
        image = ImageIntake::imageFromMime(*mime);
    if (!image.isNull()) {
        adoptSampleImage(image, QStringLiteral("Clipboard Image"),
                         QStringLiteral("Pasted image (%1x%2)").arg(image.width()).arg(image.height()));
        return;
    }
    if (mime) {
        if (mime->hasUrls()) {
            const QString path = ImageIntake::pathFromClipboardUrls(*mime);
            // A path found here ends the paste even if the file cannot be read: loadImageFile
            // reports that itself, and the text below is not tried.
            if (!path.isEmpty()) {
                loadImageFile(path);
                return;
            }
        }
        if (mime->hasText()) {
            const QString path = ImageIntake::pathFromClipboardText(mime->text());
            if (!path.isEmpty()) {
                loadImageFile(path);
                return;
            }
        }
    }
    emit actionFeedback(QStringLiteral("No image found in clipboard. Please copy a JPG, PNG, or WebP image."), false);
}
