#pragma once

#include "matcher/ExtractedGlyph.h"
#include "matcher/MatcherLibrary.h"
#include "platform/FileManagerReveal.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QHash>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class MatcherFontList;

namespace Kernova {
class FontDatabase;
struct FontInfo;
class FontMatcherEngine;
struct TargetGlyphInput;
}  // namespace Kernova

// The object behind the font matcher wizard, exposed to QML as
// "matcherCtrl": the sample image and its edits, the crop, the view, the
// history, the selected letters and their characters, the search settings,
// the results and the fingerprint index count.
//
// Intake lives in FontMatcherControllerIntake.cpp, canvas edits in
// FontMatcherControllerCanvas.cpp and letters in
// FontMatcherControllerGlyphs.cpp, the matching run in
// FontMatcherControllerRun.cpp, the result actions in
// FontMatcherControllerActions.cpp and the index build in
// FontMatcherControllerIndexing.cpp; the pixel work and the run's steps are
// in the plain helpers (MatcherImage, ImageIntake, CanvasEdits,
// GlyphSegmentation, MatchRun, RemoteMatcherSearch, GoogleCacheLookup).
//
// Every run and index build carries a number; what a cancelled or
// superseded one posts afterwards is dropped. Threads are never joined on
// the GUI thread while the program runs: each new run's thread first joins
// the one before it, and shutdown() (or the destructor) joins the last.
class FontMatcherController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    Q_PROPERTY(QString sourceImagePath READ sourceImagePath NOTIFY imageChanged)
    Q_PROPERTY(QString sourceImageDataUrl READ sourceImageDataUrl NOTIFY imageChanged)
    Q_PROPERTY(int sourceImageWidth READ sourceImageWidth NOTIFY imageChanged)
    Q_PROPERTY(int sourceImageHeight READ sourceImageHeight NOTIFY imageChanged)
    Q_PROPERTY(double cropX READ cropX WRITE setCropX NOTIFY cropRectChanged)
    Q_PROPERTY(double cropY READ cropY WRITE setCropY NOTIFY cropRectChanged)
    Q_PROPERTY(double cropWidth READ cropWidth WRITE setCropWidth NOTIFY cropRectChanged)
    Q_PROPERTY(double cropHeight READ cropHeight WRITE setCropHeight NOTIFY cropRectChanged)
    Q_PROPERTY(double imageRotation READ imageRotation WRITE setImageRotation NOTIFY imageRotationChanged)
    Q_PROPERTY(int selectionTolerance READ selectionTolerance WRITE setSelectionTolerance NOTIFY selectionToleranceChanged)
    Q_PROPERTY(int brushSize READ brushSize WRITE setBrushSize NOTIFY brushSizeChanged)
    Q_PROPERTY(int activeGlyphIndex READ activeGlyphIndex WRITE setActiveGlyphIndex NOTIFY activeGlyphIndexChanged)
    Q_PROPERTY(QString currentTool READ currentTool WRITE setCurrentTool NOTIFY currentToolChanged)
    Q_PROPERTY(double zoomLevel READ zoomLevel WRITE setZoomLevel NOTIFY zoomLevelChanged)
    Q_PROPERTY(double panX READ panX WRITE setPanX NOTIFY panOffsetChanged)
    Q_PROPERTY(double panY READ panY WRITE setPanY NOTIFY panOffsetChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoRedoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canUndoRedoChanged)
    Q_PROPERTY(bool canUndoImage READ canUndo NOTIFY canUndoRedoChanged)
    Q_PROPERTY(QColor brushColor READ brushColor WRITE setBrushColor NOTIFY brushColorChanged)
    Q_PROPERTY(QColor autoBgColor READ autoBgColor NOTIFY imageChanged)
    Q_PROPERTY(bool isInverted READ isInverted WRITE setIsInverted NOTIFY invertedChanged)
    Q_PROPERTY(bool isCanvasDark READ isCanvasDark WRITE setIsCanvasDark NOTIFY isCanvasDarkChanged)
    Q_PROPERTY(bool showSolidSilhouette READ showSolidSilhouette WRITE setShowSolidSilhouette NOTIFY showSolidSilhouetteChanged)
    Q_PROPERTY(int currentStep READ currentStep WRITE setCurrentStep NOTIFY currentStepChanged)
    Q_PROPERTY(bool isMatching READ isMatching NOTIFY isMatchingChanged)
    Q_PROPERTY(int matchProgress READ matchProgress NOTIFY matchProgressChanged)
    Q_PROPERTY(QString matchStatusText READ matchStatusText NOTIFY matchStatusTextChanged)
    Q_PROPERTY(QString scopeFilter READ scopeFilter WRITE setScopeFilter NOTIFY scopeFilterChanged)
    Q_PROPERTY(bool searchOffline READ searchOffline WRITE setSearchOffline NOTIFY searchSourcesChanged)
    Q_PROPERTY(bool searchGoogleFonts READ searchGoogleFonts WRITE setSearchGoogleFonts NOTIFY searchSourcesChanged)
    // Whether the remote matcher can be asked, and why not when it cannot.
    Q_PROPERTY(bool googleSourceAvailable READ googleSourceAvailable NOTIFY searchSourcesChanged)
    Q_PROPERTY(QString googleSourceUnavailableReason READ googleSourceUnavailableReason NOTIFY searchSourcesChanged)
    Q_PROPERTY(QString categoryFilter READ categoryFilter WRITE setCategoryFilter NOTIFY categoryFilterChanged)
    Q_PROPERTY(QString predictedWord READ predictedWord WRITE setPredictedWord NOTIFY predictedWordChanged)
    Q_PROPERTY(QVariantList extractedGlyphs READ extractedGlyphs NOTIFY extractedGlyphsChanged)
    Q_PROPERTY(QVariantList matchResults READ matchResults NOTIFY matchResultsChanged)
    Q_PROPERTY(int totalResults READ totalResults NOTIFY matchResultsChanged)
    // False when the best result scores under the close-match score.
    Q_PROPERTY(bool closeMatchFound READ closeMatchFound NOTIFY matchResultsChanged)
    Q_PROPERTY(bool isIndexing READ isIndexing NOTIFY isIndexingChanged)
    Q_PROPERTY(int indexProgress READ indexProgress NOTIFY indexProgressChanged)
    Q_PROPERTY(QString indexStatusText READ indexStatusText NOTIFY indexStatusTextChanged)
    Q_PROPERTY(int totalIndexedFonts READ getIndexedFontCount NOTIFY totalIndexedFontsChanged)
    Q_PROPERTY(QString croppedImageDataUrl READ croppedImageDataUrl NOTIFY croppedImageChanged)
    Q_PROPERTY(int sampleGlyphHeight READ sampleGlyphHeight NOTIFY sampleGlyphHeightChanged)
    Q_PROPERTY(int selectedResultIndex READ selectedResultIndex WRITE setSelectedResultIndex NOTIFY selectedResultIndexChanged)
    Q_PROPERTY(QVariantMap selectedResult READ selectedResult NOTIFY selectedResultChanged)

public:
    // Answers the open dialog: the chosen file, or empty when cancelled.
    using ImageFileChooser = std::function<QString(const QString& title, const QStringList& filters)>;

    // Matches with `engine` against `database`; both outlive the controller.
    FontMatcherController(Kernova::FontMatcherEngine& engine, Kernova::FontDatabase& database,
                          QObject* parent = nullptr);
    ~FontMatcherController() override;
    FontMatcherController(const FontMatcherController&) = delete;
    FontMatcherController& operator=(const FontMatcherController&) = delete;

    // The font library the results are checked against and acted on; none
    // by default (results then show neither state nor actions succeed).
    void setLibrary(std::shared_ptr<MatcherLibrary> library);
    // How the catalogue's matchable fonts are read (tests count the reads);
    // through the controller's database by default.
    void setFontListReader(std::function<bool(std::vector<Kernova::FontInfo>&)> reader);
    // The wait for the remote matcher (8000 ms; tests shorten it).
    void setRemoteTimeoutMs(int ms) { m_remoteTimeoutMs = ms; }
    // How a file is shown in the file manager (tests give a fake).
    void setFileManagerReveal(Kernova::Platform::FileManagerReveal reveal) { m_reveal = std::move(reveal); }
    // Cancels the run, the index build and the downloads, and waits for
    // their threads. Called in the orderly shut-down before the databases
    // close; the controller stays usable afterwards.
    void shutdown();
    // Replaces the Qt file dialog (tests).
    void setImageFileChooser(ImageFileChooser chooser);

    // Intake.
    void loadImageFile(const QString& path);
    void adoptSampleImage(const QImage& image, const QString& source, const QString& message);

    // History, shared by the canvas and letter edits.
    void pushUndoState();

    // Letters.
    void segmentGlyphs();
    void sortGlyphsInReadingOrder();
    void rebuildGlyphList();
    void rebuildPredictedWord();
    const std::vector<ExtractedGlyph>& glyphList() const { return glyphs; }
    const QImage& currentWorkingImage() const { return workingImage; }

    // Property reads.
    bool hasImage() const { return !workingImage.isNull(); }
    QString sourceImagePath() const { return m_sourceImagePath; }
    QString sourceImageDataUrl() const { return m_sourceImageDataUrl; }
    int sourceImageWidth() const { return workingImage.isNull() ? 0 : workingImage.width(); }
    int sourceImageHeight() const { return workingImage.isNull() ? 0 : workingImage.height(); }
    double cropX() const { return m_cropX; }
    double cropY() const { return m_cropY; }
    double cropWidth() const { return m_cropWidth; }
    double cropHeight() const { return m_cropHeight; }
    double imageRotation() const { return m_imageRotation; }
    int selectionTolerance() const { return m_selectionTolerance; }
    int brushSize() const { return m_brushSize; }
    int activeGlyphIndex() const { return m_activeGlyphIndex; }
    QString currentTool() const { return m_currentTool; }
    double zoomLevel() const { return m_zoomLevel; }
    double panX() const { return m_panX; }
    double panY() const { return m_panY; }
    bool canUndo() const { return !undoStack.empty(); }
    bool canRedo() const { return !redoStack.empty(); }
    QColor brushColor() const { return m_brushColor; }
    QColor autoBgColor() const;
    bool isInverted() const { return m_isInverted; }
    bool isCanvasDark() const { return m_isCanvasDark; }
    bool showSolidSilhouette() const { return m_showSolidSilhouette; }
    int currentStep() const { return m_currentStep; }
    bool isMatching() const { return m_isMatching.load(); }
    int matchProgress() const { return m_matchProgress; }
    QString matchStatusText() const { return m_matchStatusText; }
    QString scopeFilter() const { return m_scopeFilter; }
    bool searchOffline() const { return m_searchOffline; }
    bool searchGoogleFonts() const { return m_searchGoogleFonts; }
    bool googleSourceAvailable() const { return m_googleReason.isEmpty(); }
    QString googleSourceUnavailableReason() const { return m_googleReason; }
    bool closeMatchFound() const;
    QString categoryFilter() const { return m_categoryFilter; }
    QString predictedWord() const { return m_predictedWord; }
    QVariantList extractedGlyphs() const { return m_extractedGlyphs; }
    QVariantList matchResults() const { return m_matchResults; }
    int totalResults() const { return int(m_matchResults.size()); }
    bool isIndexing() const { return m_isIndexing.load(); }
    int indexProgress() const { return m_indexProgress; }
    QString indexStatusText() const { return m_indexStatusText; }
    QString croppedImageDataUrl() const { return m_croppedImageDataUrl; }
    int sampleGlyphHeight() const { return m_sampleGlyphHeight; }
    int selectedResultIndex() const { return m_selectedResultIndex; }
    QVariantMap selectedResult() const;

    // Property writes.
    void setCropX(double value);
    void setCropY(double value);
    void setCropWidth(double value);
    void setCropHeight(double value);
    void setImageRotation(double value);
    void setSelectionTolerance(int value);
    void setBrushSize(int value);
    void setCurrentTool(const QString& value);
    void setZoomLevel(double value);
    void setPanX(double value);
    void setPanY(double value);
    void setBrushColor(const QColor& value);
    void setIsInverted(bool value);
    void setIsCanvasDark(bool value);
    void setShowSolidSilhouette(bool value);
    void setCurrentStep(int value);
    void setScopeFilter(const QString& value);
    void setSearchOffline(bool value);
    void setSearchGoogleFonts(bool value);
    void setCategoryFilter(const QString& value);
    void setPredictedWord(const QString& value);
    void setSelectedResultIndex(int value);

public slots:
    void onFontActivationChanged(const QString& filePath, bool isActivated, int familyId);
    void onGoogleFontDownloaded(const QString& family, bool success);
    // The catalogue's files or their details changed: the next run reads
    // the catalogue again instead of the list kept from an earlier run.
    // While the studio holds an image, the list is read again ahead of the
    // next run once the changes have settled.
    void onCatalogueChanged();

public:
    Q_INVOKABLE void setActiveGlyphIndex(int idx);
    Q_INVOKABLE void openImageDialog();
    Q_INVOKABLE void loadDroppedImage(const QString& fileUrlOrPath);
    Q_INVOKABLE void pasteFromClipboard();
    Q_INVOKABLE void resetCrop();
    Q_INVOKABLE void rotateImage(double deltaAngle);
    Q_INVOKABLE void resetRotation();
    Q_INVOKABLE void applyDeskewAngle(double angle);
    Q_INVOKABLE void pickShapeAt(int imgX, int imgY, bool addToActiveGroup);
    Q_INVOKABLE void applyBrushStroke(const QVariantList& strokePoints, int brushRadius, bool isEraser,
                                      bool addToActive);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void undoImageStroke();
    Q_INVOKABLE void clearImageDrawings();
    Q_INVOKABLE void pickBrushColorAt(int imgX, int imgY);
    Q_INVOKABLE void startNewGlyph();
    Q_INVOKABLE void clearAllGlyphs();
    Q_INVOKABLE void autoDetectGlyphs();
    Q_INVOKABLE void runAutoOcr();
    Q_INVOKABLE void runOcrForGlyph(int index);
    Q_INVOKABLE void zoomBy(double factor, double centerX = -1, double centerY = -1);
    Q_INVOKABLE void performSegmentation();
    Q_INVOKABLE void updateGlyphCharacter(int index, const QString& character);
    Q_INVOKABLE void removeGlyph(int index);
    Q_INVOKABLE void distributeWord(const QString& word);
    Q_INVOKABLE void startMatching();
    Q_INVOKABLE void cancelMatching();
    Q_INVOKABLE void startIndexing();
    Q_INVOKABLE void cancelIndexing();
    Q_INVOKABLE int getIndexedFontCount();
    Q_INVOKABLE void refreshIndexedCount();
    // Reads the web service's settings again: without a service the Google
    // Fonts source is switched off and says why.
    Q_INVOKABLE void refreshSearchSources();
    Q_INVOKABLE bool activateFont(int resultIndex);
    Q_INVOKABLE bool toggleFavorite(int resultIndex);
    Q_INVOKABLE void revealInExplorer(const QString& filePath);
    Q_INVOKABLE void resetMatcher();
    Q_INVOKABLE void refreshGoogleFontStatus(const QString& family, const QString& localPath = QString());
    // The licence badge of a result, from the licence class the catalogue
    // stored for its file (a Google result is open source): category, title,
    // icon, iconName, desc. `storedClass` is the class a result row carries
    // (its "licenseCategory", read with the run); without it the class is
    // read from the catalogue now. Nothing is kept between calls.
    Q_INVOKABLE QVariantMap licenseInfo(const QString& filePath, const QString& family, bool isGoogle = false,
                                        const QString& storedClass = QString());

signals:
    void imageChanged();
    void cropRectChanged();
    void invertedChanged();
    void showSolidSilhouetteChanged();
    void currentStepChanged();
    void isMatchingChanged();
    void matchProgressChanged();
    void matchStatusTextChanged();
    void scopeFilterChanged();
    void searchSourcesChanged();
    void categoryFilterChanged();
    void predictedWordChanged();
    void extractedGlyphsChanged();
    void matchResultsChanged();
    void matchFinished(int totalFound);
    void actionFeedback(const QString& message, bool success);
    void croppedImageChanged();
    void sampleGlyphHeightChanged();
    void selectedResultIndexChanged();
    void selectedResultChanged();
    void isIndexingChanged();
    void indexProgressChanged();
    void indexStatusTextChanged();
    void totalIndexedFontsChanged();
    void canUndoRedoChanged();
    void imageRotationChanged();
    void selectionToleranceChanged();
    void brushSizeChanged();
    void brushColorChanged();
    void activeGlyphIndexChanged();
    void currentToolChanged();
    void zoomLevelChanged();
    void panOffsetChanged();
    void isCanvasDarkChanged();

private:
    void applyRotation(double degrees);
    void showWorkingImage();
    // Records a step of the history: the letters and `image`, the pixels
    // the step is about to change.
    void recordUndo(ImageUndo image);
    // The letters as a snapshot holds them, shared with the newest of
    // `stack` when they have not changed since.
    std::shared_ptr<const std::vector<ExtractedGlyph>> sharedGlyphs(const std::vector<UndoSnapshot>& stack) const;
    void restoreSnapshot(std::vector<UndoSnapshot>& from, std::vector<UndoSnapshot>& to, const QString& message);
    void applyWordToGlyphs(const QString& word);
    // The segmentation's letters, the widest cut until there is one for
    // every letter of `word`; false when there are still fewer.
    bool fitSegmentedGlyphsTo(const QString& word);
    void reportLetterShortfall(const QString& word);
    Kernova::FontMatcherEngine& engine() const { return m_engine; }
    Kernova::FontDatabase& database() const { return m_database; }
    std::function<bool(std::vector<Kernova::FontInfo>&)> fontListReader() const;
    // Reads the catalogue's fonts on a thread of its own unless the list is
    // kept or such a read is under way, so that a run normally finds it
    // ready. Only while the studio holds an image.
    void readFontListAhead();
    // Stops the read-ahead and waits for its thread (at most one read).
    void stopReadAhead();
    // Ends the current run's claim on the controller: its later posts are
    // dropped and its remote request stops.
    void abandonRun();
    void matchingTask(quint64 run, std::shared_ptr<std::atomic<bool>> abandon, std::shared_ptr<MatcherLibrary> lib,
                      std::vector<Kernova::TargetGlyphInput> targets, std::string scope, std::string category,
                      bool searchOffline, bool searchGoogleFonts, QString previewWord, int remoteTimeoutMs,
                      bool votedSerif, std::string userCategory);
    void applyMatchCompletion(quint64 run, QVariantList results);
    void applyIndexEnd(quint64 build, int indexedCount, int fontsWithGlyphs, bool alreadyIndexed);
    void indexingTask(quint64 build);
    // Stores a changed copy of entry `index` of the results.
    void storeResult(int index, const QVariantMap& entry);
    // The entry of a run with this identity, -1 when the list no longer has it.
    int findResult(quint64 run, const QString& family, const QString& subfamily, const QString& address) const;

    std::shared_ptr<MatcherLibrary> library;
    Kernova::FontMatcherEngine& m_engine;
    Kernova::FontDatabase& m_database;
    // The catalogue's fonts kept between runs; shared with the runs' threads.
    std::shared_ptr<MatcherFontList> m_fontList;
    std::function<bool(std::vector<Kernova::FontInfo>&)> m_fontListReader;
    // The read-ahead: its thread, its stop flag and whether it still reads
    // (then a new one is not needed, and once it is done its thread only
    // has to end, so joining it does not stall the GUI thread).
    std::thread readAheadThread;
    std::shared_ptr<std::atomic<bool>> m_readAheadStop;
    std::shared_ptr<std::atomic<bool>> m_readAheadBusy;
    // Catalogue changes come in bursts: the list is read ahead once they
    // have settled.
    QTimer m_readAheadDelay;
    int m_remoteTimeoutMs = 8000;
    Kernova::Platform::FileManagerReveal m_reveal = Kernova::Platform::FileManagerReveal::desktop();
    quint64 m_runSerial = 0;
    quint64 m_activeRun = 0;      // 0: none
    quint64 m_resultsRun = 0;     // the run whose list matchResults holds
    std::shared_ptr<std::atomic<bool>> m_runAbandon;
    quint64 m_buildSerial = 0;
    std::atomic<quint64> m_activeBuild{0};  // 0: none; read by the indexing thread
    // Activations asked for from the results, by path key: the state asked for.
    QHash<QString, bool> m_pendingActivations;
    // Set at shut-down: downloads started from the results end early.
    std::shared_ptr<std::atomic<bool>> m_downloadCancel = std::make_shared<std::atomic<bool>>(false);
    QImage workingImage;
    QImage loadedImage;
    std::vector<UndoSnapshot> undoStack;
    std::vector<UndoSnapshot> redoStack;
    QString m_sourceImagePath;
    // The canvas image and the crop reach the view through
    // MatcherShownImageProvider: m_sourceImageDataUrl and
    // m_croppedImageDataUrl are their addresses there ("image://matchershown/...").
    QString m_sourceImageDataUrl;
    const int m_shownImageId;
    const int m_shownCropId;
    double m_cropX = 0, m_cropY = 0, m_cropWidth = 0, m_cropHeight = 0;
    double m_imageRotation = 0;
    int m_selectionTolerance = 32;
    int m_brushSize = 15;
    QColor m_brushColor = QColor(0, 0, 0, 255);
    int m_activeGlyphIndex = -1;
    QString m_currentTool = QStringLiteral("select");
    double m_zoomLevel = 1.0;
    double m_panX = 0, m_panY = 0;
    bool m_isInverted = false;
    bool m_isCanvasDark = false;
    bool m_showSolidSilhouette = true;
    int m_currentStep = 1;
    std::atomic<bool> m_isMatching{false};
    int m_matchProgress = 0;
    QString m_matchStatusText;
    QString m_scopeFilter = QStringLiteral("all");
    bool m_searchOffline = true;
    bool m_searchGoogleFonts = true;
    QString m_googleReason;  // empty while the remote matcher can be asked
    QString m_categoryFilter = QStringLiteral("all");
    QString m_predictedWord;
    // The letters the last segmentation found, before any was cut to fit a
    // word; while the list is still theirs (no letter picked, removed or
    // undone since), a new word is fitted to them afresh.
    std::vector<ExtractedGlyph> m_segmentedGlyphs;
    bool m_glyphsAsSegmented = false;
    std::vector<ExtractedGlyph> glyphs;
    QVariantList m_extractedGlyphs;
    QVariantList m_matchResults;
    QString m_croppedImageDataUrl;
    int m_sampleGlyphHeight = 52;
    int m_selectedResultIndex = 0;
    std::thread matchingThread;
    std::thread indexingThread;
    std::atomic<bool> m_isIndexing{false};
    int m_indexProgress = 0;
    QString m_indexStatusText;
    std::atomic<int> indexedFontCount{-1};
    // The first count of the fingerprint index; joined before the members
    // it writes go.
    std::thread countingThread;
    ImageFileChooser m_chooser;
};
