#pragma once

#include "print/PrintJobState.h"
#include "render/SpecimenEngines.h"

#include <QCache>
#include <QColor>
#include <QHash>
#include <QFont>
#include <QImage>
#include <QRawFont>
#include <QObject>
#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;

namespace Kernova {

class PrintCatalog;
class PrintPreviewImageProvider;

// The factor by which catalogue cards and their pitch shrink so that a full
// page of `perPage` cards ends above the bottom limit (1 when they fit).
double catalogCardScale(int perPage, double contentTop, double bottomLimit);

// Shows the system print dialog for a printer; true when the user accepted.
// The program uses QPrintDialog; tests answer without a dialog.
class PrintDialogRunner {
public:
    virtual ~PrintDialogRunner() = default;
    virtual bool exec(QPrinter& printer) = 0;
};

// The print studio's controller, exposed to QML as "printCtrl": the options
// of a print job and its current target, the page model and the preview,
// the page painters and the output to PDF, printer and clipboard. Runs on
// the GUI thread; the only state shared with another thread is the preview
// provider's page store.
class SpecimenPrintController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int printScope READ printScope WRITE setPrintScope NOTIFY printScopeChanged)
    Q_PROPERTY(int layoutPreset READ layoutPreset WRITE setLayoutPreset NOTIFY layoutPresetChanged)
    Q_PROPERTY(int paperSize READ paperSize WRITE setPaperSize NOTIFY paperSizeChanged)
    Q_PROPERTY(int orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    Q_PROPERTY(int marginPreset READ marginPreset WRITE setMarginPreset NOTIFY marginPresetChanged)
    Q_PROPERTY(QString previewText READ previewText WRITE setPreviewText NOTIFY previewTextChanged)
    Q_PROPERTY(bool showMetrics READ showMetrics WRITE setShowMetrics NOTIFY showMetricsChanged)
    Q_PROPERTY(bool showCharacterSnippet READ showCharacterSnippet WRITE setShowCharacterSnippet NOTIFY
                   showCharacterSnippetChanged)
    Q_PROPERTY(bool showWatermark READ showWatermark WRITE setShowWatermark NOTIFY showWatermarkChanged)
    Q_PROPERTY(QString glyphCategory READ glyphCategory WRITE setGlyphCategory NOTIFY glyphCategoryChanged)
    Q_PROPERTY(QStringList glyphCategories READ glyphCategories NOTIFY glyphCategoriesChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    Q_PROPERTY(int previewRevision READ previewRevision NOTIFY previewRevisionChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QString targetFamily READ targetFamily NOTIFY targetInfoChanged)
    Q_PROPERTY(QString targetStyle READ targetStyle NOTIFY targetInfoChanged)
    Q_PROPERTY(QString targetFormat READ targetFormat NOTIFY targetInfoChanged)
    Q_PROPERTY(int targetGlyphCount READ targetGlyphCount NOTIFY targetInfoChanged)
    Q_PROPERTY(int totalItemCount READ totalItemCount NOTIFY targetInfoChanged)
    Q_PROPERTY(QString suggestedPdfFileName READ suggestedPdfFileName NOTIFY targetInfoChanged)
    Q_PROPERTY(QString axisQuery READ axisQuery WRITE setAxisQuery NOTIFY axisQueryChanged)
    Q_PROPERTY(bool isVariableFont READ isVariableFont NOTIFY targetInfoChanged)
    Q_PROPERTY(QVariantList variableAxes READ variableAxes NOTIFY targetInfoChanged)

public:
    // Renders colour text into an image (null when it cannot): font path,
    // text, pixel height, wrap width in pixels (0 for one line).
    using ColorRenderer = std::function<QImage(const QString&, const QString&, int, int)>;

    static constexpr qsizetype kColorCacheBytes = 128LL * 1024 * 1024;

    // Draws colour text with `engines`, which outlive the controller.
    explicit SpecimenPrintController(SpecimenEngines engines, QObject* parent = nullptr);
    ~SpecimenPrintController() override;

    void setCatalog(PrintCatalog* catalog);
    void setPreviewProvider(PrintPreviewImageProvider* provider);
    void setPrintDialogRunner(std::unique_ptr<PrintDialogRunner> runner);
    void setColorRenderer(ColorRenderer renderer);

    int printScope() const { return m_job.printScope; }
    int layoutPreset() const { return m_job.layoutPreset; }
    int paperSize() const { return m_job.paperSize; }
    int orientation() const { return m_job.orientation; }
    int marginPreset() const { return m_job.marginPreset; }
    QString previewText() const { return m_job.previewText; }
    bool showMetrics() const { return m_job.showMetrics; }
    bool showCharacterSnippet() const { return m_job.showCharacterSnippet; }
    bool showWatermark() const { return m_job.showWatermark; }
    QString glyphCategory() const { return m_job.glyphCategory; }
    QStringList glyphCategories() const { return m_glyphCategories; }
    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    int previewRevision() const { return m_previewRevision; }
    bool isBusy() const { return m_isBusy; }
    QString statusMessage() const { return m_statusMessage; }
    QString targetFamily() const;
    QString targetStyle() const;
    QString targetFormat() const;
    int targetGlyphCount() const;
    int totalItemCount() const { return m_totalItemCount; }
    QString suggestedPdfFileName() const;
    QString axisQuery() const { return m_job.axisQuery; }
    bool isVariableFont() const { return !m_variableAxes.isEmpty(); }
    QVariantList variableAxes() const { return m_variableAxes; }

    // Read access for layouts and tests.
    const PrintJobState& job() const { return m_job; }
    QString format() const { return m_format; }
    int glyphCount() const { return m_glyphCount; }
    const QVariantList& styles() const { return m_styles; }
    const QVariantList& glyphs() const { return m_glyphs; }
    const QVariantList& targets() const { return m_targets; }
    int colorCacheEntries() const { return int(m_colorTextCache.count()); }

    // Targets (open calls).
    Q_INVOKABLE void openForFont(int row, int styleIndex = -1, const QString& axisQuery = QString());
    Q_INVOKABLE void openForFamily(int row);
    Q_INVOKABLE void openForFamilyByName(const QString& familyName);
    Q_INVOKABLE void openForGlyphs(int row, const QString& category = QStringLiteral("All Glyphs"));
    Q_INVOKABLE void openForCollection(const QString& collectionId, const QString& collectionName = QString());
    Q_INVOKABLE void openForSelectedFonts();

    // A job over explicit target entries (as the collection members are made),
    // for the program's start options and tests.
    void openForTargets(int scope, const QVariantList& targets, const QString& title);

    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void prevPage();
    Q_INVOKABLE void refreshPages();

    // Output.
    Q_INVOKABLE bool exportToPdf(const QString& filePath);
    Q_INVOKABLE bool printToSystemPrinter();
    Q_INVOKABLE bool copySheetToClipboard(int page = -1);
    Q_INVOKABLE QString pickSavePdfPath(const QString& suggestedName = QString());
    Q_INVOKABLE QString getSystemTempPdfPath();

    // The page pipeline.
    void recomputePageCount();
    void renderPreviewPage();
    void paintPage(QPainter& painter, int pageNumber, double widthPt, double heightPt, double marginPt,
                   bool vectorOutput);
    static bool hasColorTables(const QString& fontPath);

    // Primitives shared by the layouts.
    void drawPageFooter(QPainter& painter, int pageNumber, int pageCount, double widthPt, double heightPt,
                        double marginPt);
    void drawSpecimenText(QPainter& painter, const QRectF& rect, const QString& text, double sizePt, int flags,
                          const QString& fontPath = QString(), const QString& family = QString(),
                          const QString& style = QString());
    QImage renderColorTextImage(const QString& fontPath, const QString& text, int pixelHeight, int wrapWidthPx);
    // The height `text` takes wrapped at `width` in the faces that draw it
    // (the target's when no file is given), colour text included.
    double specimenTextHeight(const QString& text, double sizePt, double width, const QString& fontPath = QString(),
                              const QString& family = QString(), const QString& style = QString());
    QFont resolvePrintFont(const QString& fontPath, const QString& family, double sizePt, const QString& styleName,
                           int weight = -1, bool italic = false, const QString& axisQuery = QString());
    static QFont makeUiFont(double sizePt, bool bold);

    // The layouts.
    void paintSpecimenSheet(QPainter& painter, int pageNumber, double widthPt, double heightPt, double marginPt,
                            bool vectorOutput);
    void paintWaterfall(QPainter& painter, int pageNumber, double widthPt, double heightPt, double marginPt,
                        bool vectorOutput);
    void paintGlyphAtlas(QPainter& painter, int pageNumber, double widthPt, double heightPt, double marginPt,
                         bool vectorOutput);
    void paintFamilyBook(QPainter& painter, int pageNumber, double widthPt, double heightPt, double marginPt,
                         bool vectorOutput);
    void paintCatalog(QPainter& painter, int pageNumber, double widthPt, double heightPt, double marginPt,
                      bool vectorOutput);

    // The glyph entries U+0021..U+007E that a multi-font glyph page falls back to.
    static QVariantList fallbackGlyphs();

public slots:
    void setPrintScope(int scope);
    void setLayoutPreset(int preset);
    void setPaperSize(int size);
    void setOrientation(int orient);
    void setMarginPreset(int margin);
    void setPreviewText(const QString& text);
    void setShowMetrics(bool show);
    void setShowCharacterSnippet(bool show);
    void setShowWatermark(bool show);
    void setGlyphCategory(const QString& cat);
    void setCurrentPage(int page);
    void setAxisQuery(const QString& query);

signals:
    void printScopeChanged();
    void layoutPresetChanged();
    void paperSizeChanged();
    void orientationChanged();
    void marginPresetChanged();
    void previewTextChanged();
    void showMetricsChanged();
    void showCharacterSnippetChanged();
    void showWatermarkChanged();
    void glyphCategoryChanged();
    void glyphCategoriesChanged();
    void pageCountChanged();
    void currentPageChanged();
    void previewRevisionChanged();
    void isBusyChanged();
    void statusMessageChanged();
    void targetInfoChanged();
    void axisQueryChanged();
    void printCompleted(bool success, const QString& message);
    void pdfExportCompleted(bool success, const QString& filePath);
    void sheetCopied(bool success);

private:
    struct SavedTarget {
        bool restore = false;
        PrintJobState job;
        QString format;
        int glyphCount = 0;
        QVariantList styles;
        QVariantList glyphs;
    };

    // A page of a multi-font job: which target it draws and which page of
    // that target's own book or atlas it is (1-based).
    struct PageSlot {
        qsizetype target = 0;
        int pageInTarget = 1;
    };
    PageSlot pageSlot(int pageNumber) const;
    int targetPageCount(const QVariantMap& entry);
    QVariantList targetGlyphs(const QVariantMap& entry, int row, const QString& path);
    int targetRow(const QVariantMap& entry, const QString& family);

    SavedTarget selectPageTarget(int pageNumber);
    void restorePageTarget(SavedTarget& saved);
    QVariantMap pageEntry() const;
    bool loadFontFromCatalog(int row, QVariantMap& details, bool completeFormat);
    // The specimen sheet's stages (print/SpecimenSheetLayout.cpp).
    struct SheetPage;
    SheetPage sheetPage(double widthPt, double heightPt, double marginPt);
    double drawSheetTitle(QPainter& painter, const QRectF& box, double startPt, double floorPt);
    void paintSheetPortraitHeader(QPainter& painter, const SheetPage& page);
    double paintSheetPortraitGlyphs(QPainter& painter, const SheetPage& page);
    double paintSheetStyleOverview(QPainter& painter, const SheetPage& page, double y);
    void paintSheetPortraitText(QPainter& painter, const SheetPage& page, double y);
    void paintSheetLandscapeGlyphs(QPainter& painter, const SheetPage& page);
    void paintSheetLandscapeText(QPainter& painter, const SheetPage& page);
    QVariantMap synthesisedStyle(const QString& styleName) const;
    void finishOpen();
    void setBusy(bool busy, const QString& message);
    void setStatus(const QString& message);
    void drawMonochrome(QPainter& painter, const QRectF& rect, const QString& text, double sizePt, int flags,
                        const QString& path, const QString& family, const QString& style);
    bool isColorFile(const QString& path) const;
    // Draws colour text (measures it only without a painter; the height its
    // lines take goes to heightNeeded).
    bool drawColourText(QPainter* painter, const QRectF& rect, const QString& text, double sizePt, int flags,
                        const QString& path, double* heightNeeded = nullptr);
    bool colourFaceMaps(const QString& path, const QString& run);
    // The sample of the current target when the user chose none: a symbol or
    // emoji font's own characters (only ones its character map holds), else
    // the stock pangram.
    QString automaticSample();
    // Puts the automatic sample in place unless the user chose one; true when
    // the sample changed.
    bool applyAutomaticSample();
    void resetSampleForList();

    PrintCatalog* m_catalog = nullptr;
    PrintPreviewImageProvider* m_provider = nullptr;
    std::unique_ptr<PrintDialogRunner> m_dialogRunner;
    SpecimenEngines m_engines;
    ColorRenderer m_colorRenderer;
    PrintJobState m_job;
    QStringList m_glyphCategories;
    QVariantList m_glyphs;
    QVariantList m_styles;
    QVariantList m_targets;
    int m_pageCount = 1;
    // Multi-font family and glyph jobs: every page in order (empty otherwise).
    QList<PageSlot> m_pageMap;
    // The page of the current target being drawn (1 outside multi-font jobs).
    int m_pageInTarget = 1;
    int m_currentPage = 1;
    int m_previewRevision = 1;
    bool m_isBusy = false;
    QString m_statusMessage;
    QString m_format = QStringLiteral("OTF");
    int m_glyphCount = 0;
    int m_totalItemCount = 1;
    QVariantList m_variableAxes;
    // Print fonts already resolved, by path, family, style, weight and italic
    // flag (any size: the pixel size is set on the copy); emptied with the
    // colour cache.
    QHash<QString, QFont> m_printFontCache;
    // Per file: the family it was registered under, and whether it carries
    // colour glyphs (both asked for every text drawn with an explicit file).
    QHash<QString, QString> m_registeredFamilies;
    // Per file: the style name the file itself gives.
    QHash<QString, QString> m_fileStyles;
    mutable QHash<QString, bool> m_colorFiles;
    // Colour files' character maps, asked which runs go to the colour renderer.
    QHash<QString, QRawFont> m_colourFaces;
    // Rendered colour text by "path_text_pixelHeight_wrapWidth", cost in bytes.
    QCache<QString, QImage> m_colorTextCache{kColorCacheBytes};
};

}  // namespace Kernova
