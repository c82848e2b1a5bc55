// Letters of the matcher controller: segmentation, shape picking, reading
// order, the list and word mirrors and character assignment.
#include "matcher/FontMatcherController.h"
#include "matcher/MatcherNotices.h"

#include "matcher/GlyphSegmentation.h"
#include "matcher/MatcherImage.h"
#include "matcher/MatcherShownImageProvider.h"

// The guarded way in: segmentGlyphs relies on a working image being there. The button, the wizard
// step and the inversion switch all come through here.
void FontMatcherController::performSegmentation()
{
    if (workingImage.isNull()) {
        emit actionFeedback(QStringLiteral("No source image loaded"), false);
        return;
    }
    segmentGlyphs();
}

void FontMatcherController::autoDetectGlyphs()
{
    performSegmentation();
}

// Replaces the letters with those found in the crop, then hands a word that was already typed out
// over them again. No history step is recorded here.
void FontMatcherController::segmentGlyphs()
{
    // Crop values may reach past the image; from here on the clamped rectangle is used for both
    // the preview and the search.
    const QRect rect = GlyphSegmentation::clampCrop(m_cropX, m_cropY, m_cropWidth, m_cropHeight, workingImage.width(),
                                                    workingImage.height());
    // The crop is neither copied for the view (it is cut out when shown)
    // nor for the segmentation, which reads the working image in place.
    m_croppedImageDataUrl = MatcherShownImageProvider::publish(m_shownCropId, workingImage, rect);
    emit croppedImageChanged();
    // An image with transparency is cut out and laid over the canvas colour first, so only that
    // case pays for a copy. Passing the top-left corner of the crop lets the letters found be
    // placed in the whole image: in a crop starting at x = 200, a letter 15 pixels in lies at 215.
    GlyphSegmentation::Segmentation found =
        workingImage.hasAlphaChannel()
            ? GlyphSegmentation::segmentCrop(MatcherImage::opaqueCopy(workingImage.copy(rect), m_isCanvasDark),
                                             rect.topLeft(), m_isInverted)
            : GlyphSegmentation::segmentCrop(workingImage, rect, rect.topLeft(), m_isInverted);
    glyphs = std::move(found.glyphs);
    sortGlyphsInReadingOrder();
    // Kept in reading order and before any letter is cut to suit a word. This is the list that
    // fitSegmentedGlyphsTo starts from each time the word changes.
    m_segmentedGlyphs = glyphs;
    m_glyphsAsSegmented = true;
    bool fitted = true;
    if (!m_predictedWord.isEmpty()) {
        // Cutting comes before assigning, as applyWordToGlyphs gives one character to each letter
        // and drops those left over.
        fitted = fitSegmentedGlyphsTo(m_predictedWord);
        applyWordToGlyphs(m_predictedWord);
    }
    rebuildGlyphList();
    rebuildPredictedWord();
    int tallest = 0;
    for (const ExtractedGlyph& glyph : glyphs)
        tallest = std::max(tallest, glyph.box.height());
    // With no letters, the height of the crop stands in, so the sample height still follows the
    // selection.
    m_sampleGlyphHeight = glyphs.empty() ? rect.height() : tallest;
    emit sampleGlyphHeightChanged();
    emit actionFeedback(Kernova::glyphsExtractedText(int(glyphs.size())), true);
    if (!m_predictedWord.isEmpty()
        && (!fitted || glyphs.size() != GlyphSegmentation::lettersOf(m_predictedWord.trimmed()).size()))
        reportLetterShortfall(m_predictedWord.trimmed());
}

// Cuts wide letters until there are as many as the word needs, and returns whether there are
// enough. The characters in a rebuilt list are those of the segmentation, so callers apply the
// word afterwards.
bool FontMatcherController::fitSegmentedGlyphsTo(const QString& word)
{
    // A list changed by hand is not recut, as rebuilding it would throw away the user's picks and
    // removals; it is only counted.
    if (!m_glyphsAsSegmented)
        return glyphs.size() >= GlyphSegmentation::lettersOf(word).size();
    const std::size_t wanted = GlyphSegmentation::lettersOf(word).size();
    // Only a word longer than what was found cuts letters; the list is
    // rebuilt only when its count has to change.
    const std::size_t target = std::max(wanted, m_segmentedGlyphs.size());
    if (glyphs.size() == target)
        return true;
    // Starts from the uncut list, so cuts made for an earlier word don't pile up.
    std::vector<ExtractedGlyph> fitted = m_segmentedGlyphs;
    const bool enough = GlyphSegmentation::splitWidest(fitted, wanted);
    const int active = m_activeGlyphIndex;
    glyphs = std::move(fitted);
    // The list may have become shorter than the active position, which then points at nothing and
    // is cleared.
    if (active >= int(glyphs.size())) {
        m_activeGlyphIndex = -1;
        emit activeGlyphIndexChanged();
    }
    return enough;
}

void FontMatcherController::reportLetterShortfall(const QString& word)
{
    emit actionFeedback(Kernova::letterShortfallText(int(glyphs.size()), int(GlyphSegmentation::lettersOf(word).size()), word),
                        false);
}

// One whole character per glyph in list order; glyphs beyond the word are
// left unassigned.
void FontMatcherController::applyWordToGlyphs(const QString& word)
{
    const std::vector<GlyphSegmentation::Letter> letters = GlyphSegmentation::lettersOf(word);
    for (std::size_t j = 0; j < glyphs.size(); ++j) {
        if (j < letters.size()) {
            glyphs[j].character = letters[j].text;
            glyphs[j].codePoint = letters[j].codePoint;
        } else {
            // Clears what an earlier, longer word left behind: with "ab" over three letters, the
            // third ends up empty with code point 0.
            glyphs[j].character.clear();
            glyphs[j].codePoint = 0;
        }
    }
}

// Adds the shape under a click to the active letter or makes a new letter of it. Every refusal
// returns before the history is touched, so a failed click leaves no undo step.
void FontMatcherController::pickShapeAt(int imgX, int imgY, bool addToActiveGroup)
{
    if (workingImage.isNull()) {
        emit actionFeedback(QStringLiteral("No image loaded"), false);
        return;
    }
    if (!workingImage.rect().contains(imgX, imgY))
        return;
    // The search needs opaque colours, so it gets the image as seen on the canvas, along with the
    // original.
    const QImage flat = MatcherImage::opaqueCopy(workingImage, m_isCanvasDark);
    const GlyphSegmentation::PickResult picked =
        GlyphSegmentation::pickShape(flat, &workingImage, imgX, imgY, m_selectionTolerance);
    if (picked.status == GlyphSegmentation::PickResult::TooLarge) {
        emit actionFeedback(
            QStringLiteral("Selected area too large. Try lowering tolerance or click directly on letter stroke."),
            false);
        return;
    }
    if (picked.status == GlyphSegmentation::PickResult::TooSmall) {
        emit actionFeedback(QStringLiteral("Shape too small"), false);
        return;
    }
    if (picked.status != GlyphSegmentation::PickResult::Picked)
        return;
    // Only letters change here, so the step holds no pixels. It comes after the last check and
    // before the first change.
    recordUndo(ImageUndo::unchanged());
    // Otherwise the next typed word could rebuild the list from m_segmentedGlyphs and lose this
    // pick.
    m_glyphsAsSegmented = false;
    if (addToActiveGroup && !glyphs.empty() && m_activeGlyphIndex >= 0 && m_activeGlyphIndex < int(glyphs.size())) {
        ExtractedGlyph& target = glyphs[std::size_t(m_activeGlyphIndex)];
        target.points.insert(target.points.end(), picked.region.begin(), picked.region.end());
        ++target.shapeCount;
        // The points have changed, so the data derived from them must be renewed before the sort,
        // which goes by the boxes.
        GlyphSegmentation::refreshGlyphRaster(target);
        sortGlyphsInReadingOrder();
        rebuildGlyphList();
        rebuildPredictedWord();
        // Looked up afresh: the sort may have moved the letters into another vector, leaving
        // target dangling, and has updated the active index to match.
        const ExtractedGlyph& merged = glyphs[std::size_t(m_activeGlyphIndex)];
        emit actionFeedback(Kernova::shapeMergedText(m_activeGlyphIndex + 1, merged.shapeCount),
                            true);
        return;
    }
    ExtractedGlyph glyph;
    glyph.index = int(glyphs.size());
    glyph.points = picked.region;
    GlyphSegmentation::refreshGlyphRaster(glyph);
    glyphs.push_back(std::move(glyph));
    // The new letter is made active while still last, so the sort can follow it. With three
    // letters present it gets index 3; if it is read second, the active index becomes 1 and the
    // message says #2.
    m_activeGlyphIndex = int(glyphs.size()) - 1;
    sortGlyphsInReadingOrder();
    emit activeGlyphIndexChanged();
    rebuildGlyphList();
    rebuildPredictedWord();
    emit actionFeedback(QStringLiteral("Selected Letter #%1").arg(m_activeGlyphIndex + 1), true);
}

// Puts the letters in reading order, renumbers them and keeps the same letter active. Only boxes
// are looked at, so they must be up to date.
void FontMatcherController::sortGlyphsInReadingOrder()
{
    if (glyphs.size() < 2) {
        if (glyphs.size() == 1)
            glyphs.front().index = 0;
        return;
    }
    std::vector<QRect> boxes;
    boxes.reserve(glyphs.size());
    for (const ExtractedGlyph& glyph : glyphs)
        boxes.push_back(glyph.box);
    // order[i] is the old position of the letter now read at place i. For {2, 0, 1} the letter at
    // 2 comes first, and an active index of 2 becomes 0. Each position must occur once, since the
    // letters are moved out.
    const std::vector<int> order = GlyphSegmentation::computeReadingOrder(boxes);
    std::vector<ExtractedGlyph> sorted;
    sorted.reserve(glyphs.size());
    int newActive = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == m_activeGlyphIndex)
            newActive = int(i);
        sorted.push_back(std::move(glyphs[std::size_t(order[i])]));
        sorted.back().index = int(i);
    }
    glyphs = std::move(sorted);
    // With no active letter newActive stays -1, and the index is left as it is.
    if (newActive >= 0 && newActive != m_activeGlyphIndex) {
        m_activeGlyphIndex = newActive;
        emit activeGlyphIndexChanged();
    }
}

// Rebuilds the copy of the letters that the views see, active mark included. It has to be called
// after a change to glyphs or to m_activeGlyphIndex, neither of which reaches the views by itself.
void FontMatcherController::rebuildGlyphList()
{
    QVariantList list;
    list.reserve(qsizetype(glyphs.size()));
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const ExtractedGlyph& glyph = glyphs[i];
        list.append(QVariantMap{
            {QStringLiteral("index"), int(i)},
            {QStringLiteral("character"), glyph.character},
            {QStringLiteral("previewDataUrl"), glyph.previewDataUrl},
            {QStringLiteral("boxX"), glyph.box.x()},
            {QStringLiteral("boxY"), glyph.box.y()},
            {QStringLiteral("boxWidth"), glyph.box.width()},
            {QStringLiteral("boxHeight"), glyph.box.height()},
            {QStringLiteral("shapeCount"), glyph.shapeCount},
            {QStringLiteral("isActive"), int(i) == m_activeGlyphIndex},
        });
    }
    m_extractedGlyphs = std::move(list);
    emit extractedGlyphsChanged();
}

// Derives the word from the letters, the reverse of applyWordToGlyphs. Unassigned letters add
// nothing, so "a", "" and "c" give "ac"; with no letters the word is cleared.
void FontMatcherController::rebuildPredictedWord()
{
    if (glyphs.empty()) {
        if (!m_predictedWord.isEmpty()) {
            m_predictedWord.clear();
            emit predictedWordChanged();
        }
        return;
    }
    QString word;
    for (const ExtractedGlyph& glyph : glyphs)
        word += glyph.character;
    if (word != m_predictedWord) {
        m_predictedWord = word;
        emit predictedWordChanged();
    }
}

// Spreads a typed word over the letters. It does not call rebuildPredictedWord, which would cut
// the word down to the letters present while the user is still typing.
void FontMatcherController::distributeWord(const QString& word)
{
    m_predictedWord = word.trimmed();
    // A word typed letter by letter passes through shorter ones: only a
    // word with more letters than the list is worth a word.
    const bool fitted = fitSegmentedGlyphsTo(m_predictedWord);
    // Characters are given out by position, so the letters have to be in reading order before the
    // word is applied.
    sortGlyphsInReadingOrder();
    applyWordToGlyphs(m_predictedWord);
    rebuildGlyphList();
    emit predictedWordChanged();
    if (!fitted && !glyphs.empty())
        reportLetterShortfall(m_predictedWord);
}

void FontMatcherController::setPredictedWord(const QString& value)
{
    if (value == m_predictedWord)
        return;
    m_predictedWord = value;
    emit predictedWordChanged();
    distributeWord(value);
}

// Changes one letter and derives the word from the result. The text may hold several characters,
// but the code point is that of the first. The shapes stay the same, so m_glyphsAsSegmented is
// left alone.
void FontMatcherController::updateGlyphCharacter(int index, const QString& character)
{
    if (index < 0 || index >= int(glyphs.size()))
        return;
    ExtractedGlyph& glyph = glyphs[std::size_t(index)];
    glyph.character = character.trimmed();
    glyph.codePoint = GlyphSegmentation::firstCodePoint(glyph.character);
    rebuildGlyphList();
    rebuildPredictedWord();
}

void FontMatcherController::removeGlyph(int index)
{
    if (index < 0 || index >= int(glyphs.size()))
        return;
    recordUndo(ImageUndo::unchanged());
    // Without this, typing a word could bring the removed letter back from m_segmentedGlyphs.
    m_glyphsAsSegmented = false;
    glyphs.erase(glyphs.begin() + index);
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        glyphs[i].index = int(i);
    // Keeps the active index inside the shorter list: with three letters and the last one active
    // and removed, 2 becomes 1; removing the only letter gives -1.
    if (m_activeGlyphIndex >= int(glyphs.size())) {
        m_activeGlyphIndex = int(glyphs.size()) - 1;
        emit activeGlyphIndexChanged();
    }
    rebuildGlyphList();
    rebuildPredictedWord();
    emit actionFeedback(QStringLiteral("Removed glyph tile"), true);
}

// The value is stored unchecked, so code that uses it as a position must test the range, as
// pickShapeAt does. The list is rebuilt because each entry carries its own active mark.
void FontMatcherController::setActiveGlyphIndex(int idx)
{
    if (idx == m_activeGlyphIndex)
        return;
    m_activeGlyphIndex = idx;
    emit activeGlyphIndexChanged();
    rebuildGlyphList();
}

// With -1 no letter is active, so the next pick makes a new letter even when asked to add to the
// active one.
void FontMatcherController::startNewGlyph()
{
    m_activeGlyphIndex = -1;
    emit activeGlyphIndexChanged();
    rebuildGlyphList();
    emit actionFeedback(QStringLiteral("Ready to paint new letter"), true);
}

void FontMatcherController::clearAllGlyphs()
{
    // Clearing an empty list would add an undo step that changes nothing and would discard the
    // redo steps.
    if (!glyphs.empty())
        recordUndo(ImageUndo::unchanged());
    m_glyphsAsSegmented = false;
    glyphs.clear();
    m_activeGlyphIndex = -1;
    emit activeGlyphIndexChanged();
    rebuildGlyphList();
    rebuildPredictedWord();
    emit actionFeedback(QStringLiteral("Cleared all selected letters"), true);
}
