// Canvas edits of the matcher controller: crop, rotation, brush, canvas
// colour, zoom and pan, the history, the wizard step and the reset.
#include "matcher/FontMatcherController.h"

#include "db/FontDatabase.h"
#include "matcher/CanvasEdits.h"
#include "matcher/MatcherImage.h"
#include "matcher/MatcherShownImageProvider.h"
#include "matcher/engine/FontMatcherEngine.h"

#include <cmath>
#include <locale>

// To be called after workingImage has changed: the views read the published image, not the member,
// and would go on showing the old pixels.
void FontMatcherController::showWorkingImage()
{
    m_sourceImageDataUrl = MatcherShownImageProvider::publish(m_shownImageId, workingImage);
    emit imageChanged();
}

// Takes the top-left pixel as the background. Below an alpha of 30 out of 255 its colour is too
// faint to count, and the canvas colour stands in: a corner with alpha 29 on a light canvas gives
// white.
QColor FontMatcherController::autoBgColor() const
{
    if (workingImage.isNull())
        return QColor(0, 0, 0);
    const QColor corner = QColor::fromRgba(workingImage.pixel(0, 0));
    if (corner.alpha() >= 30)
        return corner;
    return m_isCanvasDark ? QColor(QStringLiteral("#000000")) : QColor(QStringLiteral("#FFFFFF"));
}

// Reads the size of workingImage, so it has to run after the image is set or dropped. Without an
// image, defaultCrop is given an invalid size and decides the rectangle itself.
void FontMatcherController::resetCrop()
{
    const QRectF crop = CanvasEdits::defaultCrop(workingImage.isNull() ? QSize() : workingImage.size());
    m_cropX = crop.x();
    m_cropY = crop.y();
    m_cropWidth = crop.width();
    m_cropHeight = crop.height();
    emit cropRectChanged();
}

// Turns the pixels themselves. Callers check for a null image first and send their own feedback;
// the signals wait until image, angle and crop agree.
void FontMatcherController::applyRotation(double degrees)
{
    // Every pixel moves: the history keeps the image (shared until now).
    pushUndoState();
    workingImage = CanvasEdits::rotated(workingImage, degrees, m_isCanvasDark);
    m_sourceImageDataUrl = MatcherShownImageProvider::publish(m_shownImageId, workingImage);
    // The turn is now part of the pixels, so the separate angle goes back to zero or it would
    // count twice.
    m_imageRotation = 0;
    // The old crop was measured on the image before the turn, whose size may differ; the crop
    // starts again as the whole image.
    m_cropX = 0;
    m_cropY = 0;
    m_cropWidth = workingImage.width();
    m_cropHeight = workingImage.height();
    emit imageRotationChanged();
    emit imageChanged();
    emit cropRectChanged();
}

// The shortest number format shows 90 as "90" and 0.5 as "0.5", without trailing zeros.
void FontMatcherController::rotateImage(double deltaAngle)
{
    if (workingImage.isNull())
        return;
    applyRotation(deltaAngle);
    emit actionFeedback(
        QStringLiteral("Image rotated by %1°").arg(QString::number(deltaAngle, 'g', QLocale::FloatingPointShortest)),
        true);
}

// Takes the measured skew and turns the other way: an angle of 1.5 rotates by -1.5, which is also
// the number shown. Angles under 0.05 would read as 0.0 with one decimal and are not worth
// resampling the image or a history step.
void FontMatcherController::applyDeskewAngle(double angle)
{
    if (workingImage.isNull() || std::abs(angle) < 0.05)
        return;
    applyRotation(-angle);
    emit actionFeedback(QStringLiteral("Image straightened by %1°").arg(QString::number(-angle, 'f', 1)), true);
}

// Clears only the separate angle; pixels already turned by applyRotation stay turned, and undo is
// the way back for them.
void FontMatcherController::resetRotation()
{
    if (std::abs(m_imageRotation) <= 0.001)
        return;
    m_imageRotation = 0;
    emit imageRotationChanged();
}

// Stores the angle for the views without touching the pixels, so it needs no history step. Changes
// of 0.001 or less are dropped and send no signal.
void FontMatcherController::setImageRotation(double value)
{
    if (std::abs(value - m_imageRotation) <= 0.001)
        return;
    m_imageRotation = value;
    emit imageRotationChanged();
}

// Paints or erases along a stroke straight into workingImage. The points are converted for the
// image's size first, since the history step, the brush and the eraser must all work on the same
// ones. With a radius of 10 the history keeps a margin of 2 * 10 + 2 = 22 pixels around them.
void FontMatcherController::applyBrushStroke(const QVariantList& strokePoints, int brushRadius, bool isEraser, bool)
{
    if (workingImage.isNull() || strokePoints.isEmpty())
        return;
    const int radius = std::clamp(brushRadius, CanvasEdits::kMinBrush, CanvasEdits::kMaxBrush);
    const std::vector<QPoint> points = CanvasEdits::strokePoints(strokePoints, workingImage.size());
    // Only the tiles under the stroke are kept, copied before it paints. A
    // dot is an ellipse of radius r drawn with a pen 2r wide, so it reaches
    // 2r; a line reaches r; one more pixel for the antialiased edge.
    recordUndo(ImageUndo::along(workingImage, points, 2 * radius + 2));
    if (isEraser && !loadedImage.isNull()) {
        // The working image is the loaded one over the canvas; erased pixels
        // come back in that form, not with the loaded image's raw alpha.
        CanvasEdits::eraseStroke(workingImage, MatcherImage::opaqueCopy(loadedImage, m_isCanvasDark), points, radius);
    } else if (!isEraser) {
        // With no usable brush colour, the top-left pixel supplies one. It is read before
        // painting, so the stroke can't change its own colour midway.
        const QColor colour = m_brushColor.isValid() && m_brushColor.alpha() > 0
                                  ? m_brushColor
                                  : QColor::fromRgba(workingImage.pixel(0, 0));
        CanvasEdits::paintStroke(workingImage, points, radius, colour);
    }
    showWorkingImage();
}

// Coordinates are image pixels; clicks outside are ignored. The feedback is sent even if the
// colour is the one already set, so the user sees that the click was taken.
void FontMatcherController::pickBrushColorAt(int imgX, int imgY)
{
    if (workingImage.isNull() || !workingImage.rect().contains(imgX, imgY))
        return;
    const QColor colour = QColor::fromRgba(workingImage.pixel(imgX, imgY));
    if (colour != m_brushColor) {
        m_brushColor = colour;
        emit brushColorChanged();
    }
    emit actionFeedback(QStringLiteral("Sampled brush color: %1").arg(colour.name(QColor::HexRgb)), true);
}

// Starts again from loadedImage, which strokes and rotations leave alone, so both are taken back
// together. The step is recorded first and can itself be undone.
void FontMatcherController::clearImageDrawings()
{
    if (loadedImage.isNull())
        return;
    pushUndoState();
    workingImage = MatcherImage::opaqueCopy(loadedImage, m_isCanvasDark);
    showWorkingImage();
    emit actionFeedback(QStringLiteral("Restored original image"), true);
}

void FontMatcherController::setBrushSize(int value)
{
    // Clamped before the comparison, so dragging past the limit sends no further signals.
    value = std::clamp(value, CanvasEdits::kMinBrush, CanvasEdits::kMaxBrush);
    if (value == m_brushSize)
        return;
    m_brushSize = value;
    emit brushSizeChanged();
}

void FontMatcherController::setBrushColor(const QColor& value)
{
    if (value == m_brushColor)
        return;
    m_brushColor = value;
    emit brushColorChanged();
}

void FontMatcherController::setCurrentTool(const QString& value)
{
    if (value == m_currentTool)
        return;
    m_currentTool = value;
    emit currentToolChanged();
}

void FontMatcherController::setIsCanvasDark(bool value)
{
    if (value == m_isCanvasDark)
        return;
    m_isCanvasDark = value;
    emit isCanvasDarkChanged();
    // Only an image with transparency looks different on another canvas. Flattening again starts
    // from loadedImage and would wipe out strokes and rotations, so it is done only while the undo
    // history is empty; a history step for a picked letter holds it back too.
    if (!loadedImage.isNull() && loadedImage.hasAlphaChannel() && undoStack.empty()) {
        workingImage = MatcherImage::flattenOnCanvas(loadedImage, m_isCanvasDark);
        showWorkingImage();
    }
}

// Letters found with the other polarity no longer hold, so they are searched again. With no
// letters yet, the flag simply waits for the next segmentation.
void FontMatcherController::setIsInverted(bool value)
{
    if (value == m_isInverted)
        return;
    m_isInverted = value;
    emit invertedChanged();
    if (!glyphs.empty())
        performSegmentation();
}

// Changes the zoom and leaves the pan alone; zoomBy is the one that keeps a point in place.
void FontMatcherController::setZoomLevel(double value)
{
    value = CanvasEdits::clampZoom(value);
    if (std::abs(value - m_zoomLevel) <= 0.001)
        return;
    m_zoomLevel = value;
    emit zoomLevelChanged();
}

void FontMatcherController::setPanX(double value)
{
    if (std::abs(value - m_panX) <= 0.1)
        return;
    m_panX = value;
    emit panOffsetChanged();
}

void FontMatcherController::setPanY(double value)
{
    if (std::abs(value - m_panY) <= 0.1)
        return;
    m_panY = value;
    emit panOffsetChanged();
}

// Zooms while the image point under the given centre stays put. With pan 0, centre 100 and zoom
// going from 1 to 2, the new pan is 100 - 100 * 2 / 1 = -100, and image position 100 is still
// shown at 100. A negative centre coordinate means zooming without moving the pan.
void FontMatcherController::zoomBy(double factor, double centerX, double centerY)
{
    const double current = m_zoomLevel;
    // The pan is worked out from this clamped value, not from factor; otherwise the image would
    // drift when the zoom reaches its limit.
    const double next = CanvasEdits::clampZoom(current * factor);
    if (std::abs(next - current) <= 0.001)
        return;
    if (centerX >= 0 && centerY >= 0) {
        m_panX = centerX - (centerX - m_panX) * next / current;
        m_panY = centerY - (centerY - m_panY) * next / current;
        emit panOffsetChanged();
    }
    m_zoomLevel = next;
    emit zoomLevelChanged();
}

// For edits that may touch the whole image. Brush strokes and letter edits call recordUndo with
// something smaller.
void FontMatcherController::pushUndoState()
{
    recordUndo(ImageUndo::whole(workingImage));
}

// Returns the list already held by the newest step of the given stack if the letters are equal,
// and a copy otherwise. A run of brush strokes thus shares one list; the elements are const, so no
// step can alter another's.
std::shared_ptr<const std::vector<ExtractedGlyph>>
FontMatcherController::sharedGlyphs(const std::vector<UndoSnapshot>& stack) const
{
    if (!stack.empty() && stack.back().glyphs && *stack.back().glyphs == glyphs)
        return stack.back().glyphs;
    return std::make_shared<const std::vector<ExtractedGlyph>>(glyphs);
}

// Must be called before the edit, because it keeps the letters and the active index as they are
// now. Without a working image nothing is recorded.
void FontMatcherController::recordUndo(ImageUndo image)
{
    if (workingImage.isNull())
        return;
    if (int(undoStack.size()) >= CanvasEdits::kHistoryLimit)
        undoStack.erase(undoStack.begin());
    std::shared_ptr<const std::vector<ExtractedGlyph>> kept = sharedGlyphs(undoStack);
    undoStack.push_back(UndoSnapshot{std::move(image), std::move(kept), m_activeGlyphIndex});
    // The redo steps belong to the state that is about to change and can't be applied on top of a
    // new edit.
    redoStack.clear();
    emit canUndoRedoChanged();
}

// Serves undo and redo alike: takes the newest step of one stack, puts the present state on the
// other and goes back to what the step holds.
void FontMatcherController::restoreSnapshot(std::vector<UndoSnapshot>& from, std::vector<UndoSnapshot>& to,
                                            const QString& message)
{
    if (from.empty())
        return;
    if (int(to.size()) >= CanvasEdits::kHistoryLimit)
        to.erase(to.begin());
    UndoSnapshot snapshot = std::move(from.back());
    from.pop_back();
    // The other stack keeps the same pixels as they are now, then the
    // snapshot's go back.
    std::shared_ptr<const std::vector<ExtractedGlyph>> kept = sharedGlyphs(to);
    // Has to come before the restore and before the letters are replaced, since it records both as
    // they are now for the way back.
    to.push_back(UndoSnapshot{snapshot.image.counterpart(workingImage), std::move(kept), m_activeGlyphIndex});
    if (snapshot.image.restore(workingImage))
        showWorkingImage();
    glyphs = snapshot.glyphs ? *snapshot.glyphs : std::vector<ExtractedGlyph>();
    // The restored letters may not be those of the last segmentation, so a typed word must not
    // rebuild the list from m_segmentedGlyphs.
    m_glyphsAsSegmented = false;
    // Set before rebuildGlyphList, which writes the active mark into each entry.
    m_activeGlyphIndex = snapshot.activeGlyphIndex;
    rebuildGlyphList();
    rebuildPredictedWord();
    emit activeGlyphIndexChanged();
    emit canUndoRedoChanged();
    emit actionFeedback(message, true);
}

void FontMatcherController::undo()
{
    restoreSnapshot(undoStack, redoStack, QStringLiteral("Undo"));
}

// Takes back the newest step of the shared history, which may be a letter edit or a rotation
// rather than a stroke.
void FontMatcherController::undoImageStroke()
{
    undo();
}

void FontMatcherController::redo()
{
    restoreSnapshot(redoStack, undoStack, QStringLiteral("Redo"));
}

void FontMatcherController::setCurrentStep(int value)
{
    value = std::clamp(value, 1, 4);
    if (value == m_currentStep)
        return;
    m_currentStep = value;
    emit currentStepChanged();
    readFontListAhead();
    // Letters that exist already, perhaps picked by hand, are kept on returning to this step; only
    // an empty list starts the search.
    if (value == 2 && glyphs.empty() && !workingImage.isNull()) {
        performSegmentation();
    } else if (value == 3) {
        // The index may have grown since the last visit, so the count is read again, with signals
        // only if it differs.
        const int count = int(database().getFingerprintIndexedCount());
        if (count != indexedFontCount.load()) {
            indexedFontCount.store(count);
            emit totalIndexedFontsChanged();
            emit indexStatusTextChanged();
        }
    }
}

// Stops a running match, then clears image, letters and results. The history stays, so undo can
// bring the work back.
void FontMatcherController::resetMatcher()
{
    engine().cancelMatching();
    abandonRun();
    m_isMatching = false;
    m_matchStatusText = QStringLiteral("Matching canceled");
    emit isMatchingChanged();
    emit matchStatusTextChanged();
    // An undo or redo after the reset brings a recorded image back, so the
    // newest step of each history keeps its image whole before this one goes.
    for (std::vector<UndoSnapshot>* stack : {&undoStack, &redoStack})
        if (!stack->empty())
            stack->back().image = stack->back().image.asWhole(workingImage);
    workingImage = QImage();
    m_sourceImagePath.clear();
    m_sourceImageDataUrl.clear();
    MatcherShownImageProvider::withdraw(m_shownImageId);
    m_croppedImageDataUrl.clear();
    MatcherShownImageProvider::withdraw(m_shownCropId);
    m_sampleGlyphHeight = 52;
    m_selectedResultIndex = 0;
    glyphs.clear();
    m_segmentedGlyphs.clear();
    m_glyphsAsSegmented = false;
    m_extractedGlyphs.clear();
    m_matchResults.clear();
    m_resultsRun = 0;
    m_predictedWord.clear();
    m_currentStep = 1;
    m_isInverted = false;
    m_matchProgress = 0;
    m_matchStatusText.clear();
    // Runs after the image is gone, so it gives the crop for no image. The signals come last, when
    // every member cleared above has its final value.
    resetCrop();
    emit imageChanged();
    emit croppedImageChanged();
    emit sampleGlyphHeightChanged();
    emit selectedResultIndexChanged();
    emit selectedResultChanged();
    emit extractedGlyphsChanged();
    emit matchResultsChanged();
    emit currentStepChanged();
    emit invertedChanged();
    emit predictedWordChanged();
    emit matchProgressChanged();
    emit matchStatusTextChanged();
}
