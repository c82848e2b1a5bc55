#pragma once

#include <QObject>
#include "render/SpecimenRequest.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace Kernova {
class CompareCatalog;
}

// Compare Studio's controller, exposed to QML as "compareCtrl": up to eight
// font files side by side with their vertical metrics and one set of shared
// type settings; activation, hand-over to Illustrator through the connector
// plug-ins, reveal, and a copied metrics table. GUI thread only.
class FontCompareController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList compareFonts READ compareFonts NOTIFY compareFontsChanged)
    Q_PROPERTY(int fontCount READ fontCount NOTIFY fontCountChanged)
    Q_PROPERTY(bool canCompare READ canCompare NOTIFY fontCountChanged)
    Q_PROPERTY(QString layoutMode READ layoutMode WRITE setLayoutMode NOTIFY layoutModeChanged)
    Q_PROPERTY(QString sharedPreviewText READ sharedPreviewText WRITE setSharedPreviewText NOTIFY
                   sharedPreviewTextChanged)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(int letterSpacing READ letterSpacing WRITE setLetterSpacing NOTIFY letterSpacingChanged)
    Q_PROPERTY(double lineHeight READ lineHeight WRITE setLineHeight NOTIFY lineHeightChanged)
    Q_PROPERTY(QString alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
    Q_PROPERTY(QString textTransform READ textTransform WRITE setTextTransform NOTIFY textTransformChanged)
    Q_PROPERTY(double overlayOpacity READ overlayOpacity WRITE setOverlayOpacity NOTIFY overlayOpacityChanged)
    Q_PROPERTY(int overlayIndexA READ overlayIndexA WRITE setOverlayIndexA NOTIFY overlayLayersChanged)
    Q_PROPERTY(int overlayIndexB READ overlayIndexB WRITE setOverlayIndexB NOTIFY overlayLayersChanged)
    Q_PROPERTY(QString overlayColorA READ overlayColorA WRITE setOverlayColorA NOTIFY overlayColorsChanged)
    Q_PROPERTY(QString overlayColorB READ overlayColorB WRITE setOverlayColorB NOTIFY overlayColorsChanged)
    Q_PROPERTY(bool showGuidelines READ showGuidelines WRITE setShowGuidelines NOTIFY showGuidelinesChanged)

public:
    static constexpr int kMaxFonts = 8;

    // Until the program attaches its services, an "apply_font" message
    // reaches nobody and no file is activated (each is logged).
    explicit FontCompareController(QObject* parent = nullptr);

    void setCatalog(Kernova::CompareCatalog* catalog);
    // Where "apply_font" messages go: the connector service.
    void setBroadcaster(std::function<void(const std::string&)> broadcast);
    // Activates (true) or deactivates (false) one file without the catalogue,
    // and tells whether a file is active: the activation engine.
    void setActivator(std::function<bool(const QString&, bool)> activate,
                      std::function<bool(const QString&)> isActive = {});
    // How a file is shown in the file manager; the desktop's by default.
    void setRevealer(std::function<void(const QString&)> reveal);

    QVariantList compareFonts() const { return m_fonts; }
    int fontCount() const { return int(m_fonts.size()); }
    bool canCompare() const { return m_fonts.size() >= 2; }
    QString layoutMode() const { return m_layoutMode; }
    QString sharedPreviewText() const { return m_sharedPreviewText; }
    int fontSize() const { return m_fontSize; }
    int letterSpacing() const { return m_letterSpacing; }
    double lineHeight() const { return m_lineHeight; }
    QString alignment() const { return m_alignment; }
    QString textTransform() const { return m_textTransform; }
    double overlayOpacity() const { return m_overlayOpacity; }
    int overlayIndexA() const { return m_overlayIndexA; }
    int overlayIndexB() const { return m_overlayIndexB; }
    QString overlayColorA() const { return m_overlayColorA; }
    QString overlayColorB() const { return m_overlayColorB; }
    bool showGuidelines() const { return m_showGuidelines; }

    void setLayoutMode(const QString& mode);
    void setSharedPreviewText(const QString& text);
    void setFontSize(int size);
    void setLetterSpacing(int spacing);
    void setLineHeight(double height);
    void setAlignment(const QString& alignment);
    void setTextTransform(const QString& transform);
    void setOverlayOpacity(double opacity);
    void setOverlayIndexA(int index);
    void setOverlayIndexB(int index);
    void setOverlayColorA(const QString& colour);
    void setOverlayColorB(const QString& colour);
    void setShowGuidelines(bool show);

    Q_INVOKABLE bool addFont(const QString& filePath, const QString& family = QString(),
                             const QString& style = QString());
    // Adds the fonts of a batch ("filePath", "family", "subfamily" each) up to
    // eight in all; compared ones are skipped silently, nothing is removed,
    // and one message tells what the batch added. Gives the number added.
    Q_INVOKABLE int addFonts(const QVariantList& fonts);
    Q_INVOKABLE bool removeFont(int index);
    Q_INVOKABLE bool toggleFont(const QString& filePath, const QString& family = QString(),
                                const QString& style = QString());
    Q_INVOKABLE bool isFontCompared(const QString& filePath) const;
    Q_INVOKABLE void clearAll();
    Q_INVOKABLE void toggleActivation(int index);
    Q_INVOKABLE void applyToIllustrator(int index);
    Q_INVOKABLE void setPresetText(int presetIndex);
    Q_INVOKABLE void swapOverlayLayers();
    Q_INVOKABLE void copyMetricsReport();
    Q_INVOKABLE void revealInExplorer(const QString& filePath);

    // The text of copyMetricsReport, and the "apply_font" message of an entry.
    QString metricsReport() const;
    static std::string applyFontMessage(const QVariantMap& entry);
    static QString formatFileSize(qint64 bytes);
    static QStringList presetTexts();

public slots:
    void onFontActivationChanged(const QString& filePath, bool isActivated, int familyId);

signals:
    void compareFontsChanged();
    void fontCountChanged();
    void layoutModeChanged();
    void sharedPreviewTextChanged();
    void fontSizeChanged();
    void letterSpacingChanged();
    void lineHeightChanged();
    void alignmentChanged();
    void textTransformChanged();
    void overlayOpacityChanged();
    void overlayLayersChanged();
    void overlayColorsChanged();
    void showGuidelinesChanged();
    void actionFeedback(const QString& message, bool success);

private:
    int indexOf(const QString& filePath) const;
    // Appends an entry without a message; `refusal` says why not, when it tells.
    bool appendEntry(const QString& filePath, const QString& family, const QString& style, QString& refusal);
    // Logs the message and emits actionFeedback.
    void feedback(const QString& message, bool success);
    void renumber();

    Kernova::CompareCatalog* m_catalog = nullptr;
    std::function<void(const std::string&)> m_broadcast;
    std::function<void(const QString&)> m_reveal;
    std::function<bool(const QString&, bool)> m_activate;
    std::function<bool(const QString&)> m_isActive;
    bool activate(const QString& path, bool on);
    QVariantList m_fonts;
    QString m_layoutMode = QStringLiteral("columns");
    QString m_sharedPreviewText = Kernova::kDefaultSpecimenText;
    int m_fontSize = 42;
    int m_letterSpacing = 0;
    double m_lineHeight = 1.25;
    QString m_alignment = QStringLiteral("left");
    QString m_textTransform = QStringLiteral("none");
    double m_overlayOpacity = 0.65;
    int m_overlayIndexA = 0;
    int m_overlayIndexB = 1;
    QString m_overlayColorA = QStringLiteral("#0284c7");
    QString m_overlayColorB = QStringLiteral("#ea580c");
    bool m_showGuidelines = true;
};
