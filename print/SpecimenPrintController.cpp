/*
 * Holds the options of a print job and turns each change into a new preview page. A setter ignores
 * an unchanged value, otherwise stores it, signals it and renders; where the page count may
 * change, it is recomputed first. Rendering goes through paintPage, which switches to the target
 * of the page, runs the layout for the scope and switches back. The finished image goes to the
 * preview provider, and a raised revision tells the view to fetch it. The target getters find the
 * font of the current page through pageSlot, which depends on the page map that recomputePageCount
 * builds.
 */
#include "print/SpecimenPrintController.h"

#include "print/ColorTableProbe.h"
#include "print/PrintCatalog.h"
#include "print/PrintGeometry.h"
#include "print/PrintPreviewImageProvider.h"

#include <QPainter>

#include <algorithm>

namespace Kernova {

SpecimenPrintController::SpecimenPrintController(SpecimenEngines engines, QObject* parent)
    : QObject(parent),
      m_engines(engines),
      m_glyphCategories{QStringLiteral("All Glyphs"),
                        QStringLiteral("Uppercase Letters"),
                        QStringLiteral("Lowercase Letters"),
                        QStringLiteral("Numbers & Fractions (0–9)"),
                        QStringLiteral("Punctuation & Marks"),
                        QStringLiteral("Currency Symbols ($, €, £, ¥, etc.)"),
                        QStringLiteral("Accents & Latin-1"),
                        QStringLiteral("Latin Extended"),
                        QStringLiteral("Mathematical Operators (+, −, ×, ÷, etc.)")}
{
}

SpecimenPrintController::~SpecimenPrintController() = default;

// Only the bare pointer is kept and it is not deleted here, so the catalogue must live as long as
// the controller uses it.
void SpecimenPrintController::setCatalog(PrintCatalog* catalog) { m_catalog = catalog; }

void SpecimenPrintController::setPreviewProvider(PrintPreviewImageProvider* provider) { m_provider = provider; }

void SpecimenPrintController::setPrintDialogRunner(std::unique_ptr<PrintDialogRunner> runner)
{
    m_dialogRunner = std::move(runner);
}

void SpecimenPrintController::setColorRenderer(ColorRenderer renderer)
{
    m_colorRenderer = std::move(renderer);
    // Cache keys hold path, text and sizes but not the renderer, so images from the previous
    // renderer would otherwise still be found.
    m_colorTextCache.clear();
}

// The qualified name picks the free function; a plain hasColorTables would call this method again
// without end.
bool SpecimenPrintController::hasColorTables(const QString& fontPath) { return Kernova::hasColorTables(fontPath); }

// ---- setters ---------------------------------------------------------------

void SpecimenPrintController::setLayoutPreset(int preset)
{
    if (preset == m_job.layoutPreset)
        return;
    m_job.layoutPreset = preset;
    emit layoutPresetChanged();
    // The count comes before the render because it rebuilds the page map and pulls the current
    // page back into range, and the render uses both.
    recomputePageCount();
    renderPreviewPage();
}

void SpecimenPrintController::setPaperSize(int size)
{
    if (size == m_job.paperSize)
        return;
    m_job.paperSize = size;
    emit paperSizeChanged();
    recomputePageCount();
    renderPreviewPage();
}

void SpecimenPrintController::setOrientation(int orient)
{
    if (orient == m_job.orientation)
        return;
    m_job.orientation = orient;
    emit orientationChanged();
    recomputePageCount();
    renderPreviewPage();
}

void SpecimenPrintController::setMarginPreset(int margin)
{
    if (margin == m_job.marginPreset)
        return;
    m_job.marginPreset = margin;
    emit marginPresetChanged();
    recomputePageCount();
    renderPreviewPage();
}

void SpecimenPrintController::setPreviewText(const QString& text)
{
    if (text == m_job.previewText)
        return;
    // A text of the user's own; an emptied field gives the font its own again.
    m_job.sampleChosen = !text.isEmpty();
    m_job.previewText = m_job.sampleChosen ? text : automaticSample();
    emit previewTextChanged();
    renderPreviewPage();
}

void SpecimenPrintController::setAxisQuery(const QString& query)
{
    if (query == m_job.axisQuery)
        return;
    m_job.axisQuery = query;
    emit axisQueryChanged();
    renderPreviewPage();
}

void SpecimenPrintController::setShowMetrics(bool show)
{
    if (show == m_job.showMetrics)
        return;
    m_job.showMetrics = show;
    emit showMetricsChanged();
    renderPreviewPage();
}

void SpecimenPrintController::setShowCharacterSnippet(bool show)
{
    if (show == m_job.showCharacterSnippet)
        return;
    m_job.showCharacterSnippet = show;
    emit showCharacterSnippetChanged();
    renderPreviewPage();
}

void SpecimenPrintController::setShowWatermark(bool show)
{
    if (show == m_job.showWatermark)
        return;
    m_job.showWatermark = show;
    emit showWatermarkChanged();
    renderPreviewPage();
}

void SpecimenPrintController::setGlyphCategory(const QString& cat)
{
    if (cat == m_job.glyphCategory)
        return;
    m_job.glyphCategory = cat;
    emit glyphCategoryChanged();
    // Only a glyph job with a loaded catalogue row fetches glyphs again. This has to happen before
    // the recount, which reads the size of m_glyphs: 300 glyphs at 120 a page make 3 pages.
    if (m_job.printScope == 2 && m_catalog && m_job.row >= 0) {
        m_glyphs = m_catalog->actualFontGlyphs(m_job.row, cat, m_job.filePath);
        m_glyphCount = int(m_glyphs.size());
        m_totalItemCount = m_glyphCount;
        emit targetInfoChanged();
    }
    recomputePageCount();
    renderPreviewPage();
}

void SpecimenPrintController::setCurrentPage(int page)
{
    // The inner max keeps the upper bound at 1 or more, since std::clamp is undefined when its
    // bounds are reversed.
    const int clamped = std::clamp(page, 1, std::max(m_pageCount, 1));
    if (clamped == m_currentPage)
        return;
    m_currentPage = clamped;
    emit currentPageChanged();
    // In a multi-font job the family, style, format and glyph count shown belong to the current
    // page's font, so they can change with the page.
    emit targetInfoChanged();
    renderPreviewPage();
}

void SpecimenPrintController::nextPage()
{
    if (m_currentPage < m_pageCount)
        setCurrentPage(m_currentPage + 1);
}

void SpecimenPrintController::prevPage()
{
    if (m_currentPage > 1)
        setCurrentPage(m_currentPage - 1);
}

void SpecimenPrintController::refreshPages() { renderPreviewPage(); }

// ---- page model ------------------------------------------------------------

void SpecimenPrintController::recomputePageCount()
{
    PageCountInput in;
    in.printScope = m_job.printScope;
    in.layoutPreset = m_job.layoutPreset;
    in.orientation = m_job.orientation;
    in.targetCount = int(m_targets.size());
    in.styleCount = int(m_styles.size());
    in.glyphCount = int(m_glyphs.size());
    int count = computePageCount(in);
    // Family books and glyph atlases of several fonts print every page of
    // every font: the job is the pages of each target in turn.
    m_pageMap.clear();
    // For these scopes computePageCount answers one page per target; the real total is the length
    // of the map. Targets of 2 and 3 pages give slots (0,1), (0,2), (1,1), (1,2), (1,3), so page 4
    // is the second page of the second target.
    if (m_targets.size() >= 2 && (m_job.printScope == 1 || m_job.printScope == 2)) {
        for (qsizetype t = 0; t < m_targets.size(); ++t) {
            const int pages = targetPageCount(m_targets.at(t).toMap());
            for (int p = 1; p <= pages; ++p)
                m_pageMap.append({t, p});
        }
        count = std::max(1, int(m_pageMap.size()));
    }
    if (count != m_pageCount) {
        m_pageCount = count;
        emit pageCountChanged();
    }
    // A smaller job can leave the current page past its end. Nothing is rendered here; the setters
    // do that after this call.
    if (m_currentPage > m_pageCount) {
        m_currentPage = m_pageCount;
        emit currentPageChanged();
    }
}

void SpecimenPrintController::renderPreviewPage()
{
    // Without a provider there is nowhere to put the page, so the revision stays as it is too.
    if (!m_provider)
        return;
    const QSizeF pt = pageSizePoints(m_job.paperSize, m_job.orientation);
    const double margin = marginPoints(m_job.marginPreset);
    QImage image(pagePixelSize(m_job.paperSize, m_job.orientation, 150.0), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is handed to the provider, so the
        // stored page is complete.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // Layouts work in points: this scale makes 72 points 150 pixels, matching the pixel size
        // chosen for the image.
        painter.scale(150.0 / 72.0, 150.0 / 72.0);
        paintPage(painter, m_currentPage, pt.width(), pt.height(), margin, false);
    }
    m_provider->storePage(m_currentPage, image);
    // The revision is raised only after the page is stored, because a view that reacts to the
    // signal asks for the image at once. The number is part of the image id, so the view sees a
    // new id for the same page.
    ++m_previewRevision;
    emit previewRevisionChanged();
}

// Layouts draw the target found in the job state, so the page's own target is put in place first
// and the previous one afterwards. A return added between the two calls would leave the wrong
// target selected. An unknown scope draws nothing.
void SpecimenPrintController::paintPage(QPainter& painter, int pageNumber, double widthPt, double heightPt,
                                        double marginPt, bool vectorOutput)
{
    SavedTarget saved = selectPageTarget(pageNumber);
    switch (m_job.printScope) {
    case 0:
        if (m_job.layoutPreset == 1)
            paintWaterfall(painter, pageNumber, widthPt, heightPt, marginPt, vectorOutput);
        else
            paintSpecimenSheet(painter, pageNumber, widthPt, heightPt, marginPt, vectorOutput);
        break;
    case 2:
        paintGlyphAtlas(painter, pageNumber, widthPt, heightPt, marginPt, vectorOutput);
        break;
    case 1:
        paintFamilyBook(painter, pageNumber, widthPt, heightPt, marginPt, vectorOutput);
        break;
    case 3:
        paintCatalog(painter, pageNumber, widthPt, heightPt, marginPt, vectorOutput);
        break;
    default:
        break;
    }
    restorePageTarget(saved);
}

// ---- target getters --------------------------------------------------------

SpecimenPrintController::PageSlot SpecimenPrintController::pageSlot(int pageNumber) const
{
    // Pages count from 1 and the map from 0. A page outside the job gets the nearest slot.
    if (!m_pageMap.isEmpty())
        return m_pageMap.at(std::clamp<qsizetype>(pageNumber, 1, m_pageMap.size()) - 1);
    const qsizetype n = m_targets.size();
    // Without a map each target has one page. Page 7 of 3 targets gives index 2, and an empty
    // target list gives index 0 instead of -1.
    return {std::max<qsizetype>(0, std::min<qsizetype>(pageNumber, n) - 1), 1};
}

QVariantMap SpecimenPrintController::pageEntry() const
{
    // QList::value returns an empty variant for an index outside the list, so a job without
    // targets yields an empty map where at() would fail.
    return m_targets.value(pageSlot(m_currentPage).target).toMap();
}

QString SpecimenPrintController::targetFamily() const
{
    // With fewer than two targets the job state itself describes the font, and the page entry is
    // not consulted.
    if (m_targets.size() < 2)
        return m_job.familyName;
    if (m_job.printScope == 3)
        return QStringLiteral("%1 Selected Fonts").arg(m_targets.size());
    const QString family = pageEntry().value(QStringLiteral("family")).toString();
    return family.isEmpty() ? m_job.familyName : family;
}

QString SpecimenPrintController::targetStyle() const
{
    if (m_targets.size() < 2)
        return m_job.styleName;
    if (m_job.printScope == 3)
        return QStringLiteral("Catalog");
    const QString style = pageEntry().value(QStringLiteral("subfamily")).toString();
    return style.isEmpty() ? QStringLiteral("Regular") : style;
}

QString SpecimenPrintController::targetFormat() const
{
    if (m_targets.size() < 2)
        return m_format;
    if (m_job.printScope == 3)
        return QStringLiteral("Collection");
    const QString format = pageEntry().value(QStringLiteral("format")).toString();
    return format.isEmpty() ? m_format : format;
}

int SpecimenPrintController::targetGlyphCount() const
{
    if (m_targets.size() < 2)
        return m_glyphCount;
    if (m_job.printScope == 3)
        return int(m_targets.size());
    // An entry without a glyph count reads as 0; the job's own count is not used in its place.
    return pageEntry().value(QStringLiteral("glyphCount")).toInt();
}

QString SpecimenPrintController::suggestedPdfFileName() const
{
    const qsizetype n = m_targets.size();
    // From two targets on, the name carries their number and no font name. A single target uses
    // the names below.
    if (n >= 2) {
        switch (m_job.printScope) {
        case 3:
            return QStringLiteral("Kernova_%1_Fonts_Catalog.pdf").arg(n);
        case 2:
            return QStringLiteral("Kernova_%1_Fonts_Glyphs.pdf").arg(n);
        case 1:
            return QStringLiteral("Kernova_%1_Fonts_Family.pdf").arg(n);
        default:
            return QStringLiteral("Kernova_%1_Fonts_Specimen.pdf").arg(n);
        }
    }
    // Family, style and collection names are cleaned before they enter a file name: family "My
    // Font" with style "Bold" gives My_Font_Bold_Specimen.pdf.
    const QString base =
        sanitizeFileNamePart(m_job.familyName.isEmpty() ? QStringLiteral("Specimen") : m_job.familyName);
    switch (m_job.printScope) {
    case 0:
        if (!m_job.styleName.isEmpty())
            return QStringLiteral("%1_%2_Specimen.pdf").arg(base, sanitizeFileNamePart(m_job.styleName));
        return QStringLiteral("%1_Specimen.pdf").arg(base);
    case 1:
        return QStringLiteral("%1_Family_Specimen.pdf").arg(base);
    case 2:
        return QStringLiteral("%1_Glyph_Matrix.pdf").arg(base);
    case 3:
        if (!m_job.collectionName.isEmpty())
            return QStringLiteral("%1_Catalog.pdf").arg(sanitizeFileNamePart(m_job.collectionName));
        return QStringLiteral("Kernova_Font_Catalog.pdf");
    default:
        return QStringLiteral("Kernova_Specimen.pdf");
    }
}

}  // namespace Kernova
