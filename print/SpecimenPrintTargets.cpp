// Loading what the studio prints: one style, a family, the glyphs of a font,
// or a list of fonts; and the per-page swap of a multi-font job.
#include "print/SpecimenPrintController.h"
#include "render/SpecimenRequest.h"

#include "print/PrintCatalog.h"
#include "print/PrintGeometry.h"
#include "render/EmojiFonts.h"
#include "render/LayoutRasterizer.h"

#include <QFileInfo>

#include <algorithm>

namespace Kernova {

namespace {

QString text(const QVariantMap& map, const char* key) { return map.value(QLatin1String(key)).toString(); }

// Prefers the entry's local copy and takes filePath only when localPath normalises to nothing. The
// result is empty when neither gives a path, so callers must accept an empty file path.
QString localFileOf(const QVariantMap& map)
{
    const QString local = normalizeFontFilePath(text(map, "localPath"));
    return local.isEmpty() ? normalizeFontFilePath(text(map, "filePath")) : local;
}

// Reads four fields of the job, so the family, file, script and category of the new font must be
// in place before this is asked; otherwise the answer describes the font before it.
bool isEmoji(const PrintJobState& job)
{
    return Kernova::isEmojiFont(job.familyName, job.filePath, job.primaryScript, job.category);
}

// Three tests of falling strictness: the script must be exactly "symbol", the category must equal
// one of three words, and the family name need merely contain one. A family "Studio Icons" passes
// by its name, while a category "Icons and more" does not pass by itself.
bool isSymbol(const PrintJobState& job)
{
    if (job.primaryScript == QLatin1String("symbol"))
        return true;
    for (const char* c : {"Symbol", "Symbols", "Icons"})
        if (job.category.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return true;
    for (const char* f : {"Symbol", "Icons", "Wingdings", "Webdings"})
        if (job.familyName.contains(QLatin1String(f), Qt::CaseInsensitive))
            return true;
    return false;
}

const QString kDefaultSample = Kernova::kDefaultSpecimenText;

}  // namespace

// Stands in for a style list the catalogue left empty, so that m_styles holds at least one entry.
// It copies m_job.filePath and m_format as they are now, so both must be set for the new font
// before the call.
QVariantMap SpecimenPrintController::synthesisedStyle(const QString& styleName) const
{
    return {{QStringLiteral("styleName"), styleName.isEmpty() ? QStringLiteral("Regular") : styleName},
            {QStringLiteral("filePath"), m_job.filePath},
            {QStringLiteral("localPath"), m_job.filePath},
            {QStringLiteral("format"), m_format}};
}

// Printable ASCII without the space, 0x21 to 0x7E, which makes 94 entries with the keys char, name
// and hex. The last glyph source when the catalogue has none for a font.
QVariantList SpecimenPrintController::fallbackGlyphs()
{
    QVariantList out;
    for (char16_t c = 0x21; c <= 0x7E; ++c) {
        const QString ch(QChar{c});
        // The code is padded to four hex digits and upper-cased afterwards, because arg() writes
        // hex letters in lower case: 0x7E becomes 007e and then 007E.
        out.append(QVariantMap{{QStringLiteral("char"), ch},
                               {QStringLiteral("name"), ch},
                               {QStringLiteral("hex"), QStringLiteral("%1").arg(int(c), 4, 16, QLatin1Char('0')).toUpper()}});
    }
    return out;
}

// Remembers the answer per path, since a page swap asks again for the same files. The cache is
// emptied when another font or list is loaded, so a file is examined afresh for the new job.
bool SpecimenPrintController::isColorFile(const QString& path) const
{
    if (const auto known = m_colorFiles.constFind(path); known != m_colorFiles.constEnd())
        return *known;
    // The table test comes first; the layout engine is asked only when it finds no colour tables.
    const bool colour = hasColorTables(path) || m_engines.layout.isColorFont(path);
    m_colorFiles.insert(path, colour);
    return colour;
}

// A job of several fonts starts from the stock sample unless the user chose
// one; each card then shows its own font's (see paintCatalog).
void SpecimenPrintController::resetSampleForList()
{
    // A sample the user chose is left alone, and a sample that is already the stock text raises no
    // signal.
    if (m_job.sampleChosen || m_job.previewText == kDefaultSample)
        return;
    m_job.previewText = kDefaultSample;
    emit previewTextChanged();
}

// Text fonts get the stock sample. A symbol or emoji font gets the first of these it can draw: its
// native sample, up to twelve of its own glyphs, or the stock sample after all. It reads the two
// class flags, filePath, nativeSampleText and m_glyphs from the current state, so callers set
// those first.
QString SpecimenPrintController::automaticSample()
{
    if (!m_job.isSymbolFont && !m_job.isEmojiFont)
        return kDefaultSample;
    const QString& path = m_job.filePath;
    const QString native = m_job.nativeSampleText.trimmed();
    // The native sample is used whole or not at all: a single word the face does not map rejects
    // it. Empty parts are skipped, so doubled spaces do not count as words.
    if (!native.isEmpty()) {
        bool whole = true;
        for (const QString& word : native.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            whole = whole && colourFaceMaps(path, word);
        if (whole)
            return native;
    }
    QStringList chars;
    // Walks the glyph list in order until twelve are gathered. Blank characters and ones the face
    // does not map are passed over without counting towards the twelve.
    for (qsizetype i = 0; i < m_glyphs.size() && chars.size() < 12; ++i) {
        const QString c = m_glyphs.at(i).toMap().value(QStringLiteral("char")).toString();
        if (!c.trimmed().isEmpty() && colourFaceMaps(path, c))
            chars << c;
    }
    return chars.isEmpty() ? kDefaultSample : chars.join(QLatin1Char(' '));
}

// Returns true only when the preview text changed, and leaves the signal to the caller. The open
// calls emit it after their other state is set; the per-page swap ignores the result, because its
// change is undone afterwards.
bool SpecimenPrintController::applyAutomaticSample()
{
    if (m_job.sampleChosen)
        return false;
    const QString sample = automaticSample();
    if (sample == m_job.previewText)
        return false;
    m_job.previewText = sample;
    return true;
}

// The steps the single-font open calls share.
bool SpecimenPrintController::loadFontFromCatalog(int row, QVariantMap& details, bool completeFormat)
{
    // The callers check m_catalog first; it is used here without a test. The whole set of facts is
    // overwritten, empty values included, so nothing of the previous font shows through.
    details = m_catalog->fontDetails(row);
    m_job.row = row;
    m_job.familyName = text(details, "family");
    m_job.filePath = localFileOf(details);
    m_format = text(details, "format");
    m_job.isColor = details.value(QStringLiteral("isColor")).toBool();
    m_job.primaryScript = text(details, "primaryScript");
    m_job.nativeSampleText = text(details, "nativeSampleText");
    m_job.designer = text(details, "designer");
    m_job.foundry = text(details, "foundry");
    m_job.category = text(details, "category");
    m_job.version = text(details, "version");

    // The fuller record is fetched only when maker, designer or version is missing, with the
    // designer "Unknown" counted as missing. It fills gaps and does not replace a value the
    // catalogue already gave.
    if (m_job.foundry.isEmpty() || m_job.designer.isEmpty() || m_job.designer == QLatin1String("Unknown")
        || m_job.version.isEmpty()) {
        const QVariantMap comp = m_catalog->comprehensiveFontDetails(row, m_job.filePath);
        if (m_job.foundry.isEmpty())
            m_job.foundry = text(comp, "foundry");
        // "Unknown" gives way only to a name that is not empty, so the placeholder survives when
        // the fuller record has nothing better.
        if ((m_job.designer.isEmpty() || m_job.designer == QLatin1String("Unknown")) && !text(comp, "designer").isEmpty())
            m_job.designer = text(comp, "designer");
        if (m_job.version.isEmpty())
            m_job.version = text(comp, "version");
        // With completeFormat set, an empty or plain "OTF" format may be replaced by a more exact
        // one. This happens only inside this branch, that is, when one of the other facts was
        // missing too.
        if (completeFormat && (m_format.isEmpty() || m_format == QLatin1String("OTF")) && !text(comp, "format").isEmpty())
            m_format = text(comp, "format");
        if (!m_job.isColor && comp.value(QStringLiteral("isColor")).toBool())
            m_job.isColor = true;
    }
    // The two string tests run before isColorFile, so the file is looked into only when neither
    // the format nor the category already says colour.
    if (!m_job.isColor)
        m_job.isColor = m_format.contains(QLatin1String("COLOR"), Qt::CaseInsensitive)
                        || m_job.category.contains(QLatin1String("Color"), Qt::CaseInsensitive)
                        || isColorFile(m_job.filePath);
    // Classification follows the facts it reads. An emoji font is then printed as colour even when
    // neither the catalogue nor its tables said so.
    m_job.isEmojiFont = isEmoji(m_job);
    m_job.isSymbolFont = isSymbol(m_job);
    if (m_job.isEmojiFont)
        m_job.isColor = true;
    m_variableAxes = m_catalog->variableAxes(row);
    // Rendered text, fonts and colour answers belong to the job before. Emptying m_targets also
    // turns the controller back into a single-font job, since the multi-font paths need at least
    // two targets; a caller that prints a list must therefore assign m_targets after this call.
    m_colorTextCache.clear();
    m_printFontCache.clear();
    m_colorFiles.clear();
    m_targets.clear();
    return true;
}

// Goes back to page 1 and signals only if the page moved. Despite its name it is not the last
// step: callers still emit their own signals, recount the pages and render.
void SpecimenPrintController::finishOpen()
{
    if (m_currentPage != 1) {
        m_currentPage = 1;
        emit currentPageChanged();
    }
}

// Opens one style of one font, scope 0. The order matters: load the facts, settle format and style
// file, fetch glyphs, choose the sample, then signal. The fields are complete before the first
// signal, so a slot that reads the controller sees the new font.
void SpecimenPrintController::openForFont(int row, int styleIndex, const QString& axisQuery)
{
    if (!m_catalog)
        return;
    QVariantMap details;
    m_job.printScope = 0;
    m_job.styleIndex = styleIndex;
    m_job.axisQuery = axisQuery;
    loadFontFromCatalog(row, details, true);
    if (m_format.isEmpty())
        m_format = QStringLiteral("OTF");
    m_styles = details.value(QStringLiteral("styles")).toList();
    // An index outside the list, such as -1, or 4 for a font of four styles, falls back to the
    // font's own subfamily and then to "Regular".
    if (styleIndex >= 0 && styleIndex < m_styles.size()) {
        const QVariantMap style = m_styles.at(styleIndex).toMap();
        m_job.styleName = text(style, "styleName");
        const QString path = normalizeFontFilePath(text(style, "filePath"));
        // A style with no path of its own keeps the file loadFontFromCatalog found for the font.
        if (!path.isEmpty())
            m_job.filePath = path;
    } else {
        m_job.styleName = text(details, "subfamily");
        if (m_job.styleName.isEmpty())
            m_job.styleName = QStringLiteral("Regular");
    }
    // Comes after the format fallback and the style's path, because the synthesised entry copies
    // both.
    if (m_styles.isEmpty())
        m_styles = {synthesisedStyle(m_job.styleName)};
    // Ordinary text fonts need no glyph list here. For the others it must be loaded before
    // applyAutomaticSample, which may build the sample from it, and from the chosen style's file
    // rather than the font's default one.
    m_glyphs.clear();
    if (m_job.isSymbolFont || m_job.isEmojiFont)
        m_glyphs = m_catalog->actualFontGlyphs(row, QStringLiteral("All Glyphs"), m_job.filePath);
    const bool sampleChanged = applyAutomaticSample();
    m_glyphCount = details.value(QStringLiteral("glyphCount")).toInt();
    m_totalItemCount = 1;
    finishOpen();
    emit printScopeChanged();
    emit targetInfoChanged();
    emit axisQueryChanged();
    if (sampleChanged)
        emit previewTextChanged();
    recomputePageCount();
    renderPreviewPage();
}

// Opens a font's styles as one job, scope 1. No single style is chosen, hence index -1 and an
// empty style name, and the item count is the number of styles, at least one.
void SpecimenPrintController::openForFamily(int row)
{
    if (!m_catalog)
        return;
    QVariantMap details;
    m_job.printScope = 1;
    m_job.styleIndex = -1;
    m_job.axisQuery.clear();
    loadFontFromCatalog(row, details, true);
    m_job.styleName.clear();
    m_styles = details.value(QStringLiteral("styles")).toList();
    if (m_styles.isEmpty())
        m_styles = {synthesisedStyle(text(details, "subfamily"))};
    // Emptied before the sample is chosen, so a symbol or emoji family gets its native sample or
    // the stock one, not glyphs of the previous font.
    m_glyphs.clear();
    m_glyphCount = details.value(QStringLiteral("glyphCount")).toInt();
    m_totalItemCount = int(m_styles.size());
    const bool sampleChanged = applyAutomaticSample();
    finishOpen();
    emit printScopeChanged();
    emit targetInfoChanged();
    emit axisQueryChanged();
    if (sampleChanged)
        emit previewTextChanged();
    recomputePageCount();
    renderPreviewPage();
}

// An empty or unknown name returns before anything is touched, so the current job stays as it was.
void SpecimenPrintController::openForFamilyByName(const QString& familyName)
{
    if (!m_catalog || familyName.isEmpty())
        return;
    const int row = m_catalog->findFontByFamily(familyName);
    if (row < 0)
        return;
    openForFamily(row);
}

// Opens the glyphs of a font, scope 2, limited to one category; an empty category means "All
// Glyphs". The format is taken as the catalogue gives it, since completeFormat is false.
void SpecimenPrintController::openForGlyphs(int row, const QString& category)
{
    if (!m_catalog)
        return;
    QVariantMap details;
    m_job.printScope = 2;
    m_job.axisQuery.clear();
    m_job.glyphCategory = category.isEmpty() ? QStringLiteral("All Glyphs") : category;
    loadFontFromCatalog(row, details, false);
    m_job.styleName = text(details, "subfamily");
    const QStringList categories = m_catalog->actualFontCategoryNames(row, m_job.filePath);
    // Compared before the assignment, because afterwards the lists would be equal and the signal
    // would be lost. A font that reports no categories keeps the previous list.
    const bool categoriesReplaced = !categories.isEmpty() && categories != m_glyphCategories;
    if (!categories.isEmpty())
        m_glyphCategories = categories;
    // Not needed for glyph pages; setPrintScope fetches the styles again if the user moves to the
    // family scope.
    m_styles.clear();
    // Already filtered by category, so the count below is that of the category. A symbol font's
    // automatic sample may be drawn from these glyphs too.
    m_glyphs = m_catalog->actualFontGlyphs(row, m_job.glyphCategory, m_job.filePath);
    m_glyphCount = int(m_glyphs.size());
    m_totalItemCount = m_glyphCount;
    const bool sampleChanged = applyAutomaticSample();
    finishOpen();
    if (categoriesReplaced)
        emit glyphCategoriesChanged();
    emit printScopeChanged();
    emit glyphCategoryChanged();
    emit targetInfoChanged();
    emit axisQueryChanged();
    if (sampleChanged)
        emit previewTextChanged();
    recomputePageCount();
    renderPreviewPage();
}

namespace {

// Builds a target from the path alone, without opening the font: "Sample-Bold.ttf" gives the
// family "Sample-Bold" and the format "TTF". It has no catalogRow, so targetRow has to look it up
// by that family name.
QVariantMap collectionMember(const QString& path)
{
    const QFileInfo info(path);
    return {{QStringLiteral("filePath"), path},
            {QStringLiteral("family"), info.completeBaseName()},
            {QStringLiteral("format"), info.suffix().toUpper()}};
}

}  // namespace

// Opens a stored collection as a catalogue job, scope 3. Unlike the other open calls it goes on
// without a catalogue, and then has no targets and a count of 0; the signals and the render follow
// just the same.
void SpecimenPrintController::openForCollection(const QString& collectionId, const QString& collectionName)
{
    resetSampleForList();
    m_job.printScope = 3;
    m_job.collectionId = collectionId;
    m_job.collectionName = collectionName;
    m_job.familyName = collectionName.isEmpty() ? QStringLiteral("Collection") : collectionName;
    m_job.styleName.clear();
    m_job.axisQuery.clear();
    m_job.isColor = false;
    m_variableAxes.clear();
    m_targets.clear();
    QString storedName;
    QStringList members;
    if (m_catalog && !collectionId.isEmpty() && m_catalog->findCollection(collectionId, storedName, members)) {
        // A name passed by the caller wins over the stored one, for the collection title as well
        // as for the family name shown.
        if (collectionName.isEmpty()) {
            m_job.collectionName = storedName;
            m_job.familyName = storedName;
        }
        for (const QString& path : std::as_const(members))
            m_targets.append(collectionMember(path));
    }
    m_totalItemCount = int(m_targets.size());
    finishOpen();
    emit printScopeChanged();
    emit targetInfoChanged();
    recomputePageCount();
    renderPreviewPage();
}

// Opens the selected catalogue rows as a scope 3 job, in row order. The first of them also fills
// the single-font fields. With nothing selected the job has no targets and is titled "Typeface
// Selection".
void SpecimenPrintController::openForSelectedFonts()
{
    if (!m_catalog)
        return;
    resetSampleForList();
    m_job.printScope = 3;
    m_job.collectionId.clear();
    m_job.collectionName = QStringLiteral("Typeface Selection Catalog");
    m_job.styleName.clear();
    m_job.axisQuery.clear();
    m_job.isColor = false;
    // Collected in a local list because loadFontFromCatalog, called below for the first font,
    // empties m_targets.
    QVariantList targets;
    const int rows = m_catalog->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (!m_catalog->isSelected(row))
            continue;
        QVariantMap entry = m_catalog->fontDetails(row);
        // Keeps the row with the entry, so later lookups need not search by family name, which
        // cannot tell two fonts of one family apart.
        entry.insert(QStringLiteral("catalogRow"), row);
        targets.append(entry);
    }
    if (!targets.isEmpty()) {
        const QVariantMap first = targets.first().toMap();
        // The first font's facts (maker, category, version, colour) as a
        // single-font open reads them: a job of one font prints from them
        // in every scope, and none is left from the job before.
        QVariantMap details;
        loadFontFromCatalog(first.value(QStringLiteral("catalogRow")).toInt(), details, false);
        m_job.familyName = text(first, "family");
        m_job.styleName = text(first, "subfamily");
        if (m_job.styleName.isEmpty())
            m_job.styleName = QStringLiteral("Regular");
        m_job.filePath = localFileOf(first);
        // "OTF" stands in only when the key is absent; a format that is present but empty stays
        // empty.
        m_format = first.contains(QStringLiteral("format")) ? text(first, "format") : QStringLiteral("OTF");
        m_glyphCount = first.value(QStringLiteral("glyphCount")).toInt();
        m_job.row = first.value(QStringLiteral("catalogRow")).toInt();
        m_styles = first.value(QStringLiteral("styles")).toList();
        if (m_styles.isEmpty())
            m_styles = {synthesisedStyle(m_job.styleName)};
    } else {
        m_job.familyName = QStringLiteral("Typeface Selection");
    }
    // loadFontFromCatalog has just filled the axes from the first font; they do not apply to a
    // list.
    m_variableAxes.clear();
    m_targets = targets;
    m_totalItemCount = int(m_targets.size());
    finishOpen();
    emit printScopeChanged();
    emit targetInfoChanged();
    recomputePageCount();
    renderPreviewPage();
}

// Opens a list the caller has prepared, in whichever scope it asks for; the entries are stored as
// given. The three caches are emptied here because this path does not go through
// loadFontFromCatalog.
void SpecimenPrintController::openForTargets(int scope, const QVariantList& targets, const QString& title)
{
    resetSampleForList();
    m_job.printScope = scope;
    m_job.collectionId.clear();
    m_job.collectionName = title;
    m_job.familyName = title;
    m_job.styleName.clear();
    m_job.axisQuery.clear();
    m_variableAxes.clear();
    m_colorTextCache.clear();
    m_printFontCache.clear();
    m_colorFiles.clear();
    m_targets = targets;
    m_totalItemCount = int(m_targets.size());
    finishOpen();
    emit printScopeChanged();
    emit targetInfoChanged();
    recomputePageCount();
    renderPreviewPage();
}

// Changes what the open job prints without opening it again. With two or more targets the count is
// theirs in every scope; otherwise the data the scope needs is gathered from m_job.row. Setting
// the current scope again does nothing, not even a render.
void SpecimenPrintController::setPrintScope(int scope)
{
    if (scope == m_job.printScope)
        return;
    m_job.printScope = scope;
    if (m_targets.size() >= 2) {
        m_totalItemCount = int(m_targets.size());
    } else if (m_catalog && m_job.row >= 0) {
        switch (scope) {
        case 0:
            m_totalItemCount = 1;
            break;
        case 1:
            // openForGlyphs leaves the styles empty, so they are fetched on the first move to this
            // scope, with one synthesised entry if the catalogue has none.
            if (m_styles.isEmpty())
                m_styles = m_catalog->fontDetails(m_job.row).value(QStringLiteral("styles")).toList();
            if (m_styles.isEmpty())
                m_styles = {synthesisedStyle(m_job.styleName)};
            m_totalItemCount = int(m_styles.size());
            break;
        case 2:
            // A list already loaded is reused as it is; the catalogue is asked only when there is
            // none.
            if (m_glyphs.isEmpty())
                m_glyphs = m_catalog->actualFontGlyphs(m_job.row, m_job.glyphCategory, m_job.filePath);
            m_glyphCount = int(m_glyphs.size());
            m_totalItemCount = m_glyphCount;
            break;
        // The targets come from the first source that yields any: the selected rows, the members
        // of the job's collection, then the first rows of the catalogue.
        case 3: {
            m_targets.clear();
            const int rows = m_catalog->rowCount();
            QList<int> selected;
            for (int row = 0; row < rows; ++row)
                if (m_catalog->isSelected(row))
                    selected << row;
            QString name;
            QStringList members;
            // One selected card prints that font's featured page; only with
            // no selection and no collection does the catalogue take the
            // first rows shown.
            if (!selected.isEmpty()) {
                for (int row : std::as_const(selected)) {
                    QVariantMap entry = m_catalog->fontDetails(row);
                    entry.insert(QStringLiteral("catalogRow"), row);
                    m_targets.append(entry);
                }
            } else if (!m_job.collectionId.isEmpty() && m_catalog->findCollection(m_job.collectionId, name, members)) {
                for (const QString& path : std::as_const(members))
                    m_targets.append(collectionMember(path));
            }
            // Also reached when the collection is found but has no members. At most 60 rows are
            // taken: a catalogue of 200 gives 60 targets, one of 12 gives 12.
            if (m_targets.isEmpty()) {
                for (int row = 0; row < std::min(rows, 60); ++row) {
                    QVariantMap entry = m_catalog->fontDetails(row);
                    entry.insert(QStringLiteral("catalogRow"), row);
                    m_targets.append(entry);
                }
            }
            m_totalItemCount = int(m_targets.size());
            break;
        }
        default:
            break;
        }
    }
    finishOpen();
    emit printScopeChanged();
    emit targetInfoChanged();
    recomputePageCount();
    renderPreviewPage();
}

// The stored catalogRow wins; a search by family name is made only without one. The result is
// negative when the font is not found, which callers test before using the row for details.
int SpecimenPrintController::targetRow(const QVariantMap& entry, const QString& family)
{
    int row = entry.contains(QStringLiteral("catalogRow")) ? entry.value(QStringLiteral("catalogRow")).toInt() : -1;
    if (m_catalog && row < 0 && !family.isEmpty())
        row = m_catalog->findFontByFamily(family);
    return row;
}

// Tries the job's category, then all glyphs, then the ASCII fallback, so the list is never empty
// and a glyph page has something to draw even for a font outside the catalogue.
QVariantList SpecimenPrintController::targetGlyphs(const QVariantMap& entry, int row, const QString& path)
{
    Q_UNUSED(entry);
    QVariantList glyphs;
    if (m_catalog) {
        glyphs = m_catalog->actualFontGlyphs(row, m_job.glyphCategory, path);
        if (glyphs.isEmpty() && m_job.glyphCategory != QLatin1String("All Glyphs"))
            glyphs = m_catalog->actualFontGlyphs(row, QStringLiteral("All Glyphs"), path);
    }
    if (glyphs.isEmpty())
        glyphs = fallbackGlyphs();
    return glyphs;
}

// The pages one target of a family or glyph job takes, by the single-font
// rules of the scope.
int SpecimenPrintController::targetPageCount(const QVariantMap& entry)
{
    const QString family = text(entry, "family");
    const int row = targetRow(entry, family);
    PageCountInput in;
    in.printScope = m_job.printScope;
    in.layoutPreset = m_job.layoutPreset;
    in.orientation = m_job.orientation;
    // Styles and glyphs come from the same sources, in the same order of preference, as in
    // selectPageTarget. The two must stay in step, or the pages counted here would not match the
    // items painted. A target without styles counts as one, like its synthesised entry there.
    if (m_job.printScope == 1) {
        QVariantList styles = entry.value(QStringLiteral("styles")).toList();
        if (m_catalog && row >= 0) {
            const QVariantList fromCatalog = m_catalog->fontDetails(row).value(QStringLiteral("styles")).toList();
            if (!fromCatalog.isEmpty())
                styles = fromCatalog;
        }
        in.styleCount = std::max(1, int(styles.size()));
    } else {
        in.glyphCount = int(targetGlyphs(entry, row, localFileOf(entry)).size());
    }
    return computePageCount(in);
}

// Puts the target that owns this page into the single-font fields, so the page painters need not
// know about lists. The caller must hand the result to restorePageTarget after painting, or the
// job keeps the last page's font.
SpecimenPrintController::SavedTarget SpecimenPrintController::selectPageTarget(int pageNumber)
{
    SavedTarget saved;
    m_pageInTarget = 1;
    const qsizetype n = m_targets.size();
    // Fewer than two targets, or a catalogue job, needs no swap; restore then stays at its
    // default, and only m_pageInTarget has been reset.
    if (n < 2 || m_job.printScope == 3)
        return saved;
    const PageSlot slot = pageSlot(pageNumber);
    m_pageInTarget = slot.pageInTarget;
    const QVariantMap entry = m_targets.at(slot.target).toMap();
    // The snapshot is taken before the first field is overwritten. The preview text is part of
    // m_job, so a sample chosen for this page goes away with it.
    saved.restore = true;
    saved.job = m_job;
    saved.format = m_format;
    saved.glyphCount = m_glyphCount;
    saved.styles = m_styles;
    saved.glyphs = m_glyphs;

    m_job.familyName = text(entry, "family");
    m_job.styleName = text(entry, "subfamily");
    if (m_job.styleName.isEmpty())
        m_job.styleName = QStringLiteral("Regular");
    m_job.filePath = localFileOf(entry);
    m_format = text(entry, "format");
    if (m_format.isEmpty())
        m_format = QStringLiteral("OTF");
    m_glyphCount = entry.value(QStringLiteral("glyphCount")).toInt();
    m_job.designer = text(entry, "designer");
    m_job.foundry = text(entry, "foundry");
    m_job.category = text(entry, "category");
    m_job.version = text(entry, "version");
    m_job.isColor = entry.value(QStringLiteral("isColor")).toBool() || isColorFile(m_job.filePath);
    m_job.primaryScript = text(entry, "primaryScript");
    // The open calls' tests classify the page's font, so a symbol or emoji
    // font in a selection gets its glyph rows.
    m_job.isEmojiFont = isEmoji(m_job);
    m_job.isSymbolFont = isSymbol(m_job);
    if (m_job.isEmojiFont)
        m_job.isColor = true;
    m_styles = entry.value(QStringLiteral("styles")).toList();
    if (m_styles.isEmpty())
        m_styles = {synthesisedStyle(m_job.styleName)};
    m_glyphs.clear();

    int row = entry.contains(QStringLiteral("catalogRow")) ? entry.value(QStringLiteral("catalogRow")).toInt() : -1;
    // The family and glyph scopes need a row to fetch their contents, so they may search by name;
    // scope 0 uses just the row stored in the entry, or -1.
    if (m_job.printScope == 1 || m_job.printScope == 2)
        row = targetRow(entry, m_job.familyName);
    m_job.row = row;
    // The catalogue's styles replace those of the entry when it has any, as targetPageCount
    // assumes.
    if (m_catalog && m_job.printScope == 1 && row >= 0) {
        const QVariantList styles = m_catalog->fontDetails(row).value(QStringLiteral("styles")).toList();
        if (!styles.isEmpty())
            m_styles = styles;
    }
    if (m_job.printScope == 2) {
        m_glyphs = targetGlyphs(entry, row, m_job.filePath);
        m_glyphCount = int(m_glyphs.size());
    }
    // The page's own sample, unless the user chose one (put back with the job).
    m_job.nativeSampleText = text(entry, "nativeSampleText");
    // Gives symbol and emoji fonts their glyphs outside the glyph scope, and before
    // applyAutomaticSample, which may pick from them.
    if ((m_job.isSymbolFont || m_job.isEmojiFont) && m_glyphs.isEmpty() && m_catalog && row >= 0)
        m_glyphs = m_catalog->actualFontGlyphs(row, QStringLiteral("All Glyphs"), m_job.filePath);
    applyAutomaticSample();
    return saved;
}

// Undoes selectPageTarget; without a swap it does nothing. The values are moved out, so a
// SavedTarget serves for one restore only. m_pageInTarget is not put back, as the next
// selectPageTarget sets it anew.
void SpecimenPrintController::restorePageTarget(SavedTarget& saved)
{
    if (!saved.restore)
        return;
    m_job = std::move(saved.job);
    m_format = std::move(saved.format);
    m_glyphCount = saved.glyphCount;
    m_styles = std::move(saved.styles);
    m_glyphs = std::move(saved.glyphs);
}

}  // namespace Kernova
