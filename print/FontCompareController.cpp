/*
 * Keeps the list of fonts under comparison and the display settings of the comparison view. Every
 * font is a QVariantMap in m_fonts, built by appendEntry from the file's report, Qt's font
 * database and fallback values; the other methods find it by index or path key. An entry is read
 * as a copy, so a change has to be written back to the list, and a signal then tells the view.
 * Activation, messages to the design application and the file manager are reached through
 * callbacks or the catalogue, which are attached from outside. Results meant for the user go
 * through feedback, which both logs and signals.
 */
#include "print/FontCompareController.h"
#include "render/SpecimenRequest.h"
#include "render/ApplicationFontFile.h"

#include "fontfile/FontInspectorReport.h"
#include "fontfile/SampleTexts.h"
#include "platform/FileManagerReveal.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"
#include "print/CompareCatalog.h"

#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

QString keyOf(const QString& path) { return QString::fromStdString(Kernova::Platform::pathKey(path.toStdString())); }

QString str(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The three callbacks get working defaults here, so the rest of the class calls them without
// testing for empty. The default activator returns false, which toggleActivation takes as no
// change.
FontCompareController::FontCompareController(QObject* parent)
    : QObject(parent),
      m_broadcast([](const std::string&) {
          logWarn("Compare: no connector service is attached; the message to the design application is dropped.");
      }),
      m_activate([](const QString& path, bool) {
          logWarn("Compare: no activation engine is attached; " + path.toStdString() + " stays as it is.");
          return false;
      }),
      m_isActive([](const QString&) { return false; })
{
}

// With a catalogue set, toggleActivation goes through it and not through the activator; null
// switches back. The pointer is used on later calls, so the catalogue has to stay alive until it
// is replaced.
void FontCompareController::setCatalog(Kernova::CompareCatalog* catalog) { m_catalog = catalog; }

// An empty function is ignored, because m_broadcast is called without a test and an empty
// std::function throws.
void FontCompareController::setBroadcaster(std::function<void(const std::string&)> broadcast)
{
    if (broadcast)
        m_broadcast = std::move(broadcast);
}

void FontCompareController::setActivator(std::function<bool(const QString&, bool)> activate,
                                         std::function<bool(const QString&)> isActive)
{
    if (activate)
        m_activate = std::move(activate);
    if (isActive)
        m_isActive = std::move(isActive);
}

bool FontCompareController::activate(const QString& path, bool on) { return m_activate(path, on); }

// Unlike the other callbacks this one may be empty: revealInExplorer then uses the desktop's file
// manager.
void FontCompareController::setRevealer(std::function<void(const QString&)> reveal) { m_reveal = std::move(reveal); }

QStringList FontCompareController::presetTexts()
{
    QStringList texts;
    for (const Kernova::SamplePreset& preset : Kernova::compareSamplePresets())
        texts << QString::fromUtf8(preset.text.data(), qsizetype(preset.text.size()));
    return texts;
}

// Paths are compared through the platform's path key: on Linux two files
// that differ only in letter case are two fonts.
int FontCompareController::indexOf(const QString& filePath) const
{
    const QString key = keyOf(filePath);
    for (int i = 0; i < m_fonts.size(); ++i)
        if (keyOf(m_fonts.at(i).toMap().value(QStringLiteral("filePath")).toString()) == key)
            return i;
    return -1;
}

bool FontCompareController::isFontCompared(const QString& filePath) const { return indexOf(filePath) >= 0; }

// Sets each entry's index to its place in the list. It has to run after an insertion or removal,
// before the signals go out. toMap gives a copy, hence the write back.
void FontCompareController::renumber()
{
    for (int i = 0; i < m_fonts.size(); ++i) {
        QVariantMap entry = m_fonts.at(i).toMap();
        entry.insert(QStringLiteral("index"), i);
        m_fonts[i] = entry;
    }
}

// Steps of 1024, with one decimal from a megabyte up: 1023 gives 1023 B, 2000 gives 2 KB and
// 2621440 gives 2.5 MB. Just under a megabyte, 1048575 rounds to 1024 KB.
QString FontCompareController::formatFileSize(qint64 bytes)
{
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    return QString::number(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" KB");
}

void FontCompareController::feedback(const QString& message, bool success)
{
    Logger::getInstance().log(success ? "INFO" : "WARN", "[Compare] " + message.toStdString());
    emit actionFeedback(message, success);
}

// appendEntry does the checks and the work; this adds the message. An empty path leaves refusal
// empty and so fails without a word.
bool FontCompareController::addFont(const QString& filePath, const QString& family, const QString& style)
{
    QString refusal;
    if (!appendEntry(filePath, family, style, refusal)) {
        if (!refusal.isEmpty())
            feedback(refusal, false);
        return false;
    }
    // The names are taken from the new entry, not from the arguments, which may be empty and
    // filled in by appendEntry.
    const QVariantMap& entry = m_fonts.last().toMap();
    feedback(QStringLiteral("Added \"%1 (%2)\" to Compare (%3/8)")
                 .arg(entry.value(QStringLiteral("family")).toString(),
                      entry.value(QStringLiteral("subfamily")).toString())
                 .arg(m_fonts.size()),
             true);
    return true;
}

// Adds a selection with one message per outcome rather than one per font. With 6 fonts listed and
// 4 new ones given, 2 are added and 2 counted as full, which gives an added message and a limit
// message.
int FontCompareController::addFonts(const QVariantList& fonts)
{
    // A list already full says nothing again when the same selection comes back.
    const bool wasFull = m_fonts.size() >= kMaxFonts;
    int added = 0;
    int full = 0;
    int missing = 0;
    for (const QVariant& item : fonts) {
        const QVariantMap font = item.toMap();
        const QString path = font.value(QStringLiteral("filePath")).toString();
        if (path.isEmpty() || indexOf(path) >= 0)
            continue;  // already compared: nothing to say
        if (m_fonts.size() >= kMaxFonts) {
            ++full;
            continue;
        }
        QString refusal;
        // Empty, repeated and surplus fonts were sorted out above, so a refusal here means the
        // path is not a regular file.
        if (appendEntry(path, font.value(QStringLiteral("family")).toString(),
                        font.value(QStringLiteral("subfamily")).toString(), refusal))
            ++added;
        else
            ++missing;
    }
    if (added == 1) {
        const QVariantMap entry = m_fonts.last().toMap();
        feedback(QStringLiteral("Added \"%1 (%2)\" to Compare (%3/8)")
                     .arg(entry.value(QStringLiteral("family")).toString(),
                          entry.value(QStringLiteral("subfamily")).toString())
                     .arg(m_fonts.size()),
                 true);
    } else if (added > 1) {
        feedback(QStringLiteral("Added %1 fonts to Compare (%2/8)").arg(added).arg(m_fonts.size()), true);
    }
    if (full > 0 && !wasFull)
        feedback(QStringLiteral("Maximum 8 fonts can be compared simultaneously"), false);
    if (missing > 0)
        feedback(QStringLiteral("%1 font file(s) do not exist on disk").arg(missing), false);
    return added;
}

// Checks a font, gathers its data and appends it. On refusal the list is untouched and refusal
// holds the text for the user, or stays empty for an empty path. The 8 in that text is written
// out, so a change of kMaxFonts has to be made there and in the added messages too.
bool FontCompareController::appendEntry(const QString& filePath, const QString& family, const QString& style,
                                        QString& refusal)
{
    refusal.clear();
    if (filePath.isEmpty())
        return false;
    if (indexOf(filePath) >= 0) {
        refusal = QStringLiteral("Font is already in Compare Studio");
        return false;
    }
    if (m_fonts.size() >= kMaxFonts) {
        refusal = QStringLiteral("Maximum 8 fonts can be compared simultaneously");
        return false;
    }
    // Only a regular file: a FIFO or device named like a font would block
    // the reads below.
    if (!Kernova::Platform::isRegularFile(filePath.toStdString())) {
        refusal = QStringLiteral("Font file does not exist on disk");
        return false;
    }
    // A file whose report cannot be read is still added; the values below then come from
    // fallbacks.
    Kernova::FontInspectorReport report;
    const bool haveReport = Kernova::extractFontInspectorReport(filePath.toStdString(), report);
    const QFileInfo info(filePath);

    QString entryFamily = family;
    if (entryFamily.isEmpty() && haveReport)
        entryFamily = str(report.family);
    if (entryFamily.isEmpty())
        entryFamily = info.completeBaseName();
    QString subfamily = style;
    if (subfamily.isEmpty() && haveReport)
        subfamily = str(report.subfamily);
    if (subfamily.isEmpty())
        subfamily = QStringLiteral("Regular");
    // entryFamily is the label; qmlFamily is the name to draw with. Qt may list the file under
    // another name, so once it is registered the first family Qt reports is taken.
    QString qmlFamily = entryFamily;
    const int id = Kernova::addApplicationFontFile(filePath);
    if (id != -1 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
        qmlFamily = QFontDatabase::applicationFontFamilies(id).first();
    // The face of exactly this file: the style under which the font database
    // lists it, so a family's bold or italic file is not drawn as its roman.
    QString qmlStyle;
    if (haveReport) {
        const QStringList listed = QFontDatabase::styles(qmlFamily);
        // The typographic subfamily is tried first, then the plain one. If Qt lists neither,
        // qmlStyle stays empty.
        for (const std::string& name : {report.typographicSubfamily, report.subfamily}) {
            const QString candidate = str(name);
            if (!candidate.isEmpty() && listed.contains(candidate, Qt::CaseInsensitive)) {
                qmlStyle = candidate;
                break;
            }
        }
    }

    QString format = haveReport ? str(report.format).toUpper() : info.suffix().toUpper();
    if (format.isEmpty())
        format = QStringLiteral("TTF");
    const int upm = haveReport && report.unitsPerEm != 0 ? report.unitsPerEm : 1000;
    // Estimates as shares of the em, cut towards zero: 2048 units give 1433, 1024, 1638 and -409.
    int capHeight = int(upm * 0.7);
    int xHeight = int(upm * 0.5);
    int ascender = int(upm * 0.8);
    int descender = int(upm * -0.2);
    int glyphCount = 0;
    if (haveReport) {
        // A zero height in the OS/2 table counts as not given, and the estimate stays. Ascender
        // and descender fall back to the report's other pair instead, so with a report their
        // estimates are replaced in any case.
        if (report.os2.sCapHeight > 0)
            capHeight = report.os2.sCapHeight;
        if (report.os2.sxHeight > 0)
            xHeight = report.os2.sxHeight;
        ascender = report.os2.sTypoAscender != 0 ? report.os2.sTypoAscender : report.ascender;
        descender = report.os2.sTypoDescender != 0 ? report.os2.sTypoDescender : report.descender;
        glyphCount = report.glyphCount != 0 ? int(report.glyphCount) : int(report.numGlyphs);
    }
    const qint64 size = info.size();
    // Other methods read these fields by name, so a renamed key must be changed there too; value()
    // would give an empty result, not an error. isActivated is the state at this moment and is
    // kept up to date by toggleActivation, applyToIllustrator and onFontActivationChanged.
    QVariantMap entry{
        {QStringLiteral("family"), entryFamily},
        {QStringLiteral("subfamily"), subfamily},
        {QStringLiteral("fullName"), entryFamily + QLatin1Char(' ') + subfamily},
        {QStringLiteral("postscriptName"), haveReport ? str(report.postscriptName) : QString()},
        {QStringLiteral("filePath"), filePath},
        {QStringLiteral("fileName"), info.fileName()},
        {QStringLiteral("format"), format},
        {QStringLiteral("glyphCount"), glyphCount},
        {QStringLiteral("isVariable"), haveReport && report.isVariable},
        {QStringLiteral("isColor"), haveReport && report.isColor},
        {QStringLiteral("isActivated"), m_isActive(filePath)},
        {QStringLiteral("fileSize"), size},
        {QStringLiteral("fileSizeFormatted"), formatFileSize(size)},
        {QStringLiteral("unitsPerEm"), upm},
        {QStringLiteral("capHeight"), capHeight},
        {QStringLiteral("xHeight"), xHeight},
        {QStringLiteral("ascender"), ascender},
        {QStringLiteral("descender"), descender},
        {QStringLiteral("qmlFontFamily"), qmlFamily},
        {QStringLiteral("qmlFontStyle"), qmlStyle},
    };
    m_fonts.append(entry);
    renumber();
    // The second font makes an overlay possible, so the layers are set to the pair 0 and 1. Later
    // additions leave the chosen layers alone.
    if (m_fonts.size() == 2) {
        m_overlayIndexA = 0;
        m_overlayIndexB = 1;
        emit overlayLayersChanged();
    }
    emit compareFontsChanged();
    emit fontCountChanged();
    return true;
}

bool FontCompareController::removeFont(int index)
{
    if (index < 0 || index >= m_fonts.size())
        return false;
    const QString family = m_fonts.at(index).toMap().value(QStringLiteral("family")).toString();
    m_fonts.removeAt(index);
    renumber();
    // Overlay indices past the end move to the last font: with three fonts and layer B at 2,
    // removing one sets B to 1. For an emptied list max keeps them at 0 instead of -1.
    const int last = std::max(int(m_fonts.size()) - 1, 0);
    if (m_overlayIndexA >= m_fonts.size())
        m_overlayIndexA = last;
    if (m_overlayIndexB >= m_fonts.size())
        m_overlayIndexB = last;
    // Sent even if both indices kept their value, because another font may now stand behind them.
    emit overlayLayersChanged();
    emit compareFontsChanged();
    emit fontCountChanged();
    feedback(QStringLiteral("Removed \"%1\" from Compare").arg(family), true);
    return true;
}

bool FontCompareController::toggleFont(const QString& filePath, const QString& family, const QString& style)
{
    const int index = indexOf(filePath);
    return index >= 0 ? removeFont(index) : addFont(filePath, family, style);
}

void FontCompareController::clearAll()
{
    m_fonts.clear();
    m_overlayIndexA = 0;
    m_overlayIndexB = 0;
    emit compareFontsChanged();
    emit fontCountChanged();
    emit overlayLayersChanged();
    feedback(QStringLiteral("Cleared all fonts from Compare Studio"), true);
}

// Flips one font's activation. Without a catalogue the activator answers at once, and false leaves
// the entry as it was. With one the change runs in the background, so the new state is shown
// straight away and onFontActivationChanged corrects it when a different state is reported.
void FontCompareController::toggleActivation(int index)
{
    if (index < 0 || index >= m_fonts.size())
        return;
    QVariantMap entry = m_fonts.at(index).toMap();
    const QString path = entry.value(QStringLiteral("filePath")).toString();
    const bool active = entry.value(QStringLiteral("isActivated")).toBool();
    const QString prefix = active ? QStringLiteral("Deactivated: ") : QStringLiteral("Activated: ");
    if (m_catalog) {
        m_catalog->setPathActivationAsync(path, !active, entry.value(QStringLiteral("family")).toString());
    } else if (!activate(path, !active)) {
        return;
    }
    entry.insert(QStringLiteral("isActivated"), !active);
    m_fonts[index] = entry;
    emit compareFontsChanged();
    feedback(prefix + entry.value(QStringLiteral("fullName")).toString(), true);
}

// Takes over the real state reported from outside. An empty path stands for all entries; otherwise
// only an entry with the same path key is set. Entries already in that state are skipped, so a
// report that confirms the shown state sends no signal.
void FontCompareController::onFontActivationChanged(const QString& filePath, bool isActivated, int familyId)
{
    Q_UNUSED(familyId);
    const QString key = filePath.isEmpty() ? QString() : keyOf(filePath);
    bool changed = false;
    for (int i = 0; i < m_fonts.size(); ++i) {
        QVariantMap entry = m_fonts.at(i).toMap();
        if (!key.isEmpty() && keyOf(entry.value(QStringLiteral("filePath")).toString()) != key)
            continue;
        if (entry.value(QStringLiteral("isActivated")).toBool() == isActivated)
            continue;
        entry.insert(QStringLiteral("isActivated"), isActivated);
        m_fonts[i] = entry;
        changed = true;
    }
    if (changed)
        emit compareFontsChanged();
}

std::string FontCompareController::applyFontMessage(const QVariantMap& entry)
{
    // nlohmann::ordered_json keeps the members in the order the plug-ins read.
    nlohmann::ordered_json message;
    message["action"] = "apply_font";
    message["family"] = entry.value(QStringLiteral("family")).toString().toStdString();
    message["style"] = entry.value(QStringLiteral("subfamily")).toString().toStdString();
    message["postscript"] = entry.value(QStringLiteral("postscriptName")).toString().toStdString();
    message["filePath"] = entry.value(QStringLiteral("filePath")).toString().toStdString();
    return message.dump();
}

void FontCompareController::applyToIllustrator(int index)
{
    if (index < 0 || index >= m_fonts.size())
        return;
    QVariantMap entry = m_fonts.at(index).toMap();
    const QString path = entry.value(QStringLiteral("filePath")).toString();
    // m_isActive is asked instead of the entry, whose flag may be out of date. activate returns
    // its result before the message goes out, which the catalogue's background call could not do.
    if (!m_isActive(path) && activate(path, true)) {
        entry.insert(QStringLiteral("isActivated"), true);
        m_fonts[index] = entry;
        emit compareFontsChanged();
    }
    const std::string message = applyFontMessage(entry);
    m_broadcast(message);
    feedback(QStringLiteral("Applied \"%1 %2\" to Adobe Illustrator")
                            .arg(entry.value(QStringLiteral("family")).toString(),
                                 entry.value(QStringLiteral("subfamily")).toString()),
                        true);
}

void FontCompareController::setPresetText(int presetIndex)
{
    const QStringList presets = presetTexts();
    if (presetIndex < 0 || presetIndex >= presets.size())
        return;
    setSharedPreviewText(presets.at(presetIndex));
}

void FontCompareController::swapOverlayLayers()
{
    // Only the fonts change places; the colours stay with their layers.
    std::swap(m_overlayIndexA, m_overlayIndexB);
    emit overlayLayersChanged();
}

QString FontCompareController::metricsReport() const
{
    auto row = [](const QStringList& v) {
        static const int widths[] = {32, 6, 6, 6, 8, 8, 9, 6};
        QStringList cells;
        // leftJustified pads but does not cut, so a longer cell would push the rest of its row to
        // the right; that is why fullName is cut to 32 below. A missing cell becomes blanks.
        for (int i = 0; i < 8; ++i)
            cells << v.value(i).leftJustified(widths[i], QLatin1Char(' '));
        return cells.join(QStringLiteral(" | ")) + QLatin1Char('\n');
    };
    QString text = QStringLiteral("=== KERNOVA TYPOGRAPHIC METRICS COMPARISON REPORT ===\n\n");
    text += row({QStringLiteral("Font Family & Style"), QStringLiteral("Format"), QStringLiteral("UPM"),
                 QStringLiteral("Cap-H"), QStringLiteral("x-Height"), QStringLiteral("Ascender"),
                 QStringLiteral("Descender"), QStringLiteral("Glyphs")});
    text += QString(95, QLatin1Char('-')) + QLatin1Char('\n');
    for (const QVariant& v : m_fonts) {
        const QVariantMap e = v.toMap();
        auto t = [&e](const char* key) { return e.value(QLatin1String(key)).toString(); };
        text += row({t("fullName").left(32), t("format"), t("unitsPerEm"), t("capHeight"), t("xHeight"), t("ascender"),
                     t("descender"), t("glyphCount")});
    }
    text += QStringLiteral("\nGenerated by Kernova v1.0.194 Native Typography Engine.\n");
    return text;
}

void FontCompareController::copyMetricsReport()
{
    if (m_fonts.isEmpty())
        return;
    // The clipboard needs a QGuiApplication; under a plain QCoreApplication, as in a command-line
    // run, the copy is left out.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::clipboard()->setText(metricsReport());
    feedback(QStringLiteral("Typographic metrics comparison report copied to clipboard"), true);
}

// The file manager's own selection (D-Bus), else its folder; never a
// command line built from the path.
void FontCompareController::revealInExplorer(const QString& filePath)
{
    if (filePath.isEmpty())
        return;
    if (m_reveal)
        m_reveal(filePath);
    else
        Kernova::Platform::FileManagerReveal::desktop().reveal(filePath);
}

// ---- display settings -------------------------------------------------------

void FontCompareController::setLayoutMode(const QString& mode)
{
    // Each setter from here on returns early on an equal value: no signal goes out without a
    // change, which keeps two-way bindings in the view from going round in circles.
    if (mode == m_layoutMode)
        return;
    m_layoutMode = mode;
    emit layoutModeChanged();
}

void FontCompareController::setSharedPreviewText(const QString& text)
{
    if (text == m_sharedPreviewText)
        return;
    m_sharedPreviewText = text;
    emit sharedPreviewTextChanged();
}

void FontCompareController::setFontSize(int size)
{
    // Clamped before the comparison, so asking for 200 at a size of 120 changes nothing and sends
    // no signal.
    size = std::clamp(size, 12, 120);
    if (size == m_fontSize)
        return;
    m_fontSize = size;
    emit fontSizeChanged();
}

void FontCompareController::setLetterSpacing(int spacing)
{
    spacing = std::clamp(spacing, -20, 60);
    if (spacing == m_letterSpacing)
        return;
    m_letterSpacing = spacing;
    emit letterSpacingChanged();
}

void FontCompareController::setLineHeight(double height)
{
    height = std::clamp(height, 0.8, 3.0);
    if (height == m_lineHeight)
        return;
    m_lineHeight = height;
    emit lineHeightChanged();
}

void FontCompareController::setAlignment(const QString& alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    emit alignmentChanged();
}

void FontCompareController::setTextTransform(const QString& transform)
{
    if (transform == m_textTransform)
        return;
    m_textTransform = transform;
    emit textTransformChanged();
}

void FontCompareController::setOverlayOpacity(double opacity)
{
    // The floor of 0.1 keeps an overlay layer from vanishing altogether.
    opacity = std::clamp(opacity, 0.1, 1.0);
    if (opacity == m_overlayOpacity)
        return;
    m_overlayOpacity = opacity;
    emit overlayOpacityChanged();
}

void FontCompareController::setOverlayIndexA(int index)
{
    // An index outside the list is refused, not clamped, since clamping would choose another font
    // than the one asked for. Both layers may show the same font.
    if (index < 0 || index >= m_fonts.size() || index == m_overlayIndexA)
        return;
    m_overlayIndexA = index;
    emit overlayLayersChanged();
}

void FontCompareController::setOverlayIndexB(int index)
{
    if (index < 0 || index >= m_fonts.size() || index == m_overlayIndexB)
        return;
    m_overlayIndexB = index;
    emit overlayLayersChanged();
}

void FontCompareController::setOverlayColorA(const QString& colour)
{
    if (colour == m_overlayColorA)
        return;
    m_overlayColorA = colour;
    emit overlayColorsChanged();
}

void FontCompareController::setOverlayColorB(const QString& colour)
{
    if (colour == m_overlayColorB)
        return;
    m_overlayColorB = colour;
    emit overlayColorsChanged();
}

void FontCompareController::setShowGuidelines(bool show)
{
    if (show == m_showGuidelines)
        return;
    m_showGuidelines = show;
    emit showGuidelinesChanged();
}
