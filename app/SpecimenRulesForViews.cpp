/*
 * Answers the views' questions about specimens by handing them to the Kernova functions and
 * converting types on the way: UTF-8 views become QString lists, and loosely typed maps become
 * request structs. The address methods read their map key by key, so a misspelt or missing key
 * raises no error and just yields that field's fallback. The one state that changes is the offline
 * flag: a listener queues the news to this object's thread, where followOfflineState stores it and
 * emits the signal.
 */
#include "app/SpecimenRulesForViews.h"

#include "fontfile/SampleTexts.h"
#include "fontfile/WeightNames.h"
#include "google/OfflineState.h"
#include "render/EmojiFonts.h"
#include "render/SpecimenAddress.h"
#include "render/SpecimenRequest.h"
#include "render/TypeTesterFeatures.h"

SpecimenRulesForViews::SpecimenRulesForViews(QObject* parent)
    : QObject(parent), m_googleOffline(Kernova::Google::offlineState().isOffline())
{
    // The state changes on transfer threads: the news is queued to this
    // object's thread. Removing the listener waits for a running call, and
    // queued calls die with the object.
    m_offlineListener = Kernova::Google::offlineState().addListener([this](bool offline) {
        // The value is captured by copy, so each queued call carries the state it was announced
        // with, whatever has changed since.
        QMetaObject::invokeMethod(this, [this, offline] { followOfflineState(offline); }, Qt::QueuedConnection);
    });
}

SpecimenRulesForViews::~SpecimenRulesForViews()
{
    // Must happen here, while the members and the QObject base still exist, because the listener
    // holds a plain pointer to this object.
    Kernova::Google::offlineState().removeListener(m_offlineListener);
}

void SpecimenRulesForViews::followOfflineState(bool offline)
{
    // News that repeats the known state emits nothing: an object built while offline that then
    // hears "offline" again leaves its bindings alone.
    if (offline == m_googleOffline)
        return;
    // Stored before the signal, since bindings read googleOffline() again while it is being
    // emitted.
    m_googleOffline = offline;
    emit googleOfflineChanged();
}

QString SpecimenRulesForViews::defaultText() const
{
    return Kernova::kDefaultSpecimenText;
}

QStringList SpecimenRulesForViews::defaultFeatures() const
{
    return Kernova::defaultSpecimenFeatures();
}

namespace {

QStringList textsOf(const std::vector<std::string_view>& texts)
{
    QStringList list;
    // A string_view need not end in a null byte, so its length is passed along; without it
    // fromUtf8 would read on to the next zero.
    for (const std::string_view text : texts)
        list << QString::fromUtf8(text.data(), qsizetype(text.size()));
    return list;
}

}  // namespace

QStringList SpecimenRulesForViews::headerPresets() const
{
    return textsOf(Kernova::headerSamplePresets());
}

QString SpecimenRulesForViews::figuresPreset() const
{
    return QString::fromUtf8(Kernova::kFiguresAndCapitalsText.data(), qsizetype(Kernova::kFiguresAndCapitalsText.size()));
}

QStringList SpecimenRulesForViews::printPresets() const
{
    return textsOf(Kernova::printSamplePresets());
}

QStringList SpecimenRulesForViews::comparePresetLabels() const
{
    std::vector<std::string_view> labels;
    // No preset is skipped or reordered, so a label's position in the list is its preset's index.
    for (const Kernova::SamplePreset& preset : Kernova::compareSamplePresets())
        labels.push_back(preset.label);
    return textsOf(labels);
}

QVariantList SpecimenRulesForViews::weightPresets() const
{
    QVariantList presets;
    // The inner list is wrapped in a QVariant so that append adds it as one element. A bare
    // QVariantList would be joined on instead, and two weights would give four loose entries
    // rather than two pairs.
    for (const Kernova::NamedWeight& w : Kernova::kNamedWeights)
        presets.append(QVariant(QVariantList{QString::fromUtf8(w.name.data(), qsizetype(w.name.size())), w.weight}));
    return presets;
}

bool SpecimenRulesForViews::isStockPangram(const QString& text) const
{
    // toStdString encodes as UTF-8, the encoding in which the sample texts are read elsewhere
    // here.
    return Kernova::containsStockPangram(text.toStdString());
}

QString SpecimenRulesForViews::textRasterAddress(const QVariantMap& request) const
{
    // A missing key gives an invalid QVariant, which converts to 0, false or an empty string; only
    // supersample falls back to 1.0.
    Kernova::TextRasterRequest r;
    r.row = request.value(QStringLiteral("row")).toInt();
    r.text = request.value(QStringLiteral("text")).toString();
    r.pixelSize = request.value(QStringLiteral("pixelSize")).toDouble();
    r.wrapWidth = request.value(QStringLiteral("wrapWidth")).toDouble();
    r.alignment = request.value(QStringLiteral("alignment")).toInt();
    r.textColor = request.value(QStringLiteral("textColor")).toString();
    r.lineHeight = request.value(QStringLiteral("lineHeight")).toDouble();
    r.tracking = request.value(QStringLiteral("tracking")).toDouble();
    r.italic = request.value(QStringLiteral("italic")).toBool();
    r.supersample = request.value(QStringLiteral("supersample"), 1.0).toDouble();
    r.path = request.value(QStringLiteral("path")).toString();
    r.axes = request.value(QStringLiteral("axes")).toString();
    // Features are assigned just when given, so a missing, null or undefined entry keeps the
    // request's own default, while an empty list replaces it.
    if (request.contains(QStringLiteral("features")) && !request.value(QStringLiteral("features")).isNull())
        r.features = request.value(QStringLiteral("features")).toStringList();
    return Kernova::textRasterAddress(r);
}

QString SpecimenRulesForViews::previewAddress(const QVariantMap& request) const
{
    Kernova::PreviewRequest r;
    r.filePath = request.value(QStringLiteral("filePath")).toString();
    // A missing row becomes -1 here, but 0 in textRasterAddress.
    r.row = request.value(QStringLiteral("row"), -1).toInt();
    r.familyName = request.value(QStringLiteral("familyName")).toString();
    r.styleName = request.value(QStringLiteral("styleName")).toString();
    r.text = request.value(QStringLiteral("text")).toString();
    r.height = request.value(QStringLiteral("height")).toDouble();
    r.isGoogle = request.value(QStringLiteral("isGoogle")).toBool();
    r.axes = request.value(QStringLiteral("axes")).toString();
    r.textColor = request.value(QStringLiteral("textColor")).toString();
    // Read as a whole number, unlike the text raster's wrapWidth, so a fraction does not survive.
    r.wrapWidth = request.value(QStringLiteral("wrapWidth")).toInt();
    return Kernova::previewAddress(r);
}

QString SpecimenRulesForViews::featureName(const QString& tag) const
{
    return Kernova::typeTesterFeatureName(tag);
}

QString SpecimenRulesForViews::featureDescription(const QString& tag) const
{
    return Kernova::typeTesterFeatureDescription(tag);
}

QString SpecimenRulesForViews::glyphCellAddress(int row, const QString& glyph, const QString& category, int height,
                                                const QString& textColor, const QString& path,
                                                const QString& axes) const
{
    return Kernova::glyphCellAddress(row, glyph, category, height, textColor, path, axes);
}

QString SpecimenRulesForViews::searchCellAddress(int row, const QString& glyph, double cellSize,
                                                 const QString& path) const
{
    return Kernova::searchCellAddress(row, glyph, cellSize, path);
}

QString SpecimenRulesForViews::paletteCellAddress(int row, const QString& glyph, const QString& path) const
{
    return Kernova::paletteCellAddress(row, glyph, path);
}

QString SpecimenRulesForViews::glyphDisplayText(const QString& glyph, const QString& category) const
{
    return Kernova::glyphDisplayText(glyph, category);
}

bool SpecimenRulesForViews::sameFeatureSet(const QStringList& a, const QStringList& b) const
{
    return Kernova::sameFeatureSet(a, b);
}

bool SpecimenRulesForViews::isEmojiFont(const QString& family, const QString& filePath,
                                        const QString& category) const
{
    // The category goes in fourth place; the third argument, for which the views supply nothing,
    // stays empty.
    return Kernova::isEmojiFont(family, filePath, QString(), category);
}

bool SpecimenRulesForViews::isNotoEmoji(const QString& family) const
{
    return Kernova::isNotoEmojiFamily(family);
}

int SpecimenRulesForViews::weightForStyle(const QString& styleName) const
{
    // Lower-cased first, so "Bold" and "BOLD" get the same answer.
    return Kernova::inferWeightFromStyle(styleName.toLower()).value_or(400);
}
