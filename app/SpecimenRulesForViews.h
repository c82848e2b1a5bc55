#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The specimen rules the views need, offered to QML as App.specimenRules
// (app/AppServices): the default sample text, the specimen picture addresses
// (built by the code whose counterpart reads them in the image provider),
// the font-kind and style-weight words of the renderer, and whether
// Google Fonts previews cannot be fetched because the computer is offline.
// The views hold none of these rules themselves.
class SpecimenRulesForViews : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString defaultText READ defaultText CONSTANT)
    Q_PROPERTY(QStringList defaultFeatures READ defaultFeatures CONSTANT)
    Q_PROPERTY(bool googleOffline READ googleOffline NOTIFY googleOfflineChanged)
    // The sample-text presets of the header, print and compare menus.
    Q_PROPERTY(QStringList headerPresets READ headerPresets CONSTANT)
    Q_PROPERTY(QString figuresPreset READ figuresPreset CONSTANT)
    Q_PROPERTY(QStringList printPresets READ printPresets CONSTANT)
    Q_PROPERTY(QStringList comparePresetLabels READ comparePresetLabels CONSTANT)
    // The weight buttons of the type tester: [name, weight] pairs, lightest first.
    Q_PROPERTY(QVariantList weightPresets READ weightPresets CONSTANT)
public:
    explicit SpecimenRulesForViews(QObject* parent = nullptr);
    ~SpecimenRulesForViews() override;

    // The pangram every specimen shows when nobody asked for other text.
    QString defaultText() const;
    QStringList defaultFeatures() const;
    QStringList headerPresets() const;
    QString figuresPreset() const;
    QStringList printPresets() const;
    // The compare menu's item labels, by preset index.
    QStringList comparePresetLabels() const;
    QVariantList weightPresets() const;

    // A text raster: `request` holds row, text, pixelSize, wrapWidth,
    // alignment, textColor, lineHeight, tracking, italic, supersample, path,
    // axes and features (each optional but row and text).
    Q_INVOKABLE QString textRasterAddress(const QVariantMap& request) const;
    // A specimen line: `request` holds filePath, row, familyName, styleName,
    // text, height, isGoogle, axes, textColor and wrapWidth (each optional).
    Q_INVOKABLE QString previewAddress(const QVariantMap& request) const;
    Q_INVOKABLE QString glyphCellAddress(int row, const QString& glyph, const QString& category, int height,
                                         const QString& textColor, const QString& path, const QString& axes) const;
    Q_INVOKABLE QString searchCellAddress(int row, const QString& glyph, double cellSize, const QString& path) const;
    Q_INVOKABLE QString paletteCellAddress(int row, const QString& glyph, const QString& path) const;
    Q_INVOKABLE QString glyphDisplayText(const QString& glyph, const QString& category) const;
    Q_INVOKABLE bool sameFeatureSet(const QStringList& a, const QStringList& b) const;
    // The type tester's name and sentence for an OpenType feature tag.
    Q_INVOKABLE QString featureName(const QString& tag) const;
    Q_INVOKABLE QString featureDescription(const QString& tag) const;

    // Whether the text holds a stock pangram (see containsStockPangram).
    Q_INVOKABLE bool isStockPangram(const QString& text) const;
    // Whether a family or file is an emoji font, as the renderer decides it,
    // or the catalogue filed it under an emoji category.
    Q_INVOKABLE bool isEmojiFont(const QString& family, const QString& filePath, const QString& category) const;
    // Whether the family is one of Google's Noto emoji families, which count
    // as Google fonts wherever their file came from.
    Q_INVOKABLE bool isNotoEmoji(const QString& family) const;
    // The weight a style name stands for (400 when it names none).
    Q_INVOKABLE int weightForStyle(const QString& styleName) const;

    // The process's Google Fonts transfers found no network (see
    // Google::OfflineState); follows it on this object's thread.
    bool googleOffline() const { return m_googleOffline; }

signals:
    void googleOfflineChanged();

private:
    void followOfflineState(bool offline);

    bool m_googleOffline = false;
    int m_offlineListener = 0;
};
