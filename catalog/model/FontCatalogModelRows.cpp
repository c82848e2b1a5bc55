// Roles, row data, row look-ups and the path indexes of the catalogue model.
#include "catalog/FontCatalogModel.h"

#include "catalog/filter/RowBuilder.h"
#include "catalog/model/RowKeys.h"
#include "fontfile/SampleTexts.h"

#include <QDateTime>
#include <QReadLocker>
#include <QUrl>

#include <algorithm>

namespace {

QString iconSample()
{
    static const char16_t codes[] = {0xE88A, 0xE8B8, 0xE87C, 0xE838, 0xE872, 0xE145,
                                     0xE87D, 0xE897, 0xE853, 0xE5CD, 0xE5C8, 0xE86C};
    QString s;
    for (char16_t c : codes) {
        if (!s.isEmpty())
            s += QLatin1Char(' ');
        s += QChar(c);
    }
    return s;
}

QVariantList styleMaps(const FontItem& row)
{
    QVariantList list;
    list.reserve(row.styles.size());
    for (const FontStyleItem& s : row.styles) {
        const bool remote = s.isGoogle || row.isGoogle;
        const QString path = s.localPath.isEmpty() ? s.filePath : s.localPath;
        const bool web = path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
        QVariantMap m;
        m.insert(QStringLiteral("styleName"), s.styleName);
        m.insert(QStringLiteral("filePath"), path);
        m.insert(QStringLiteral("localPath"), s.localPath);
        m.insert(QStringLiteral("fileUrl"), web ? QUrl(path) : QUrl::fromLocalFile(path));
        m.insert(QStringLiteral("remoteUrl"), s.remoteUrl);
        m.insert(QStringLiteral("sourceOrigin"), remote ? QStringLiteral("GOOGLE") : QStringLiteral("LOCAL"));
        m.insert(QStringLiteral("isDownloaded"), remote ? s.isDownloaded : true);
        m.insert(QStringLiteral("format"), s.format);
        m.insert(QStringLiteral("glyphCount"), s.glyphCount);
        m.insert(QStringLiteral("isActivated"), s.isActivated);
        m.insert(QStringLiteral("isFavorite"), s.isFavorite);
        m.insert(QStringLiteral("isVariable"), s.isVariable);
        m.insert(QStringLiteral("isColor"), s.isColor);
        m.insert(QStringLiteral("isGoogle"), remote);
        m.insert(QStringLiteral("fileSize"), static_cast<qulonglong>(s.fileSize));
        m.insert(QStringLiteral("axisValues"), s.axisValues);
        m.insert(QStringLiteral("version"), s.version);
        m.insert(QStringLiteral("duplicateCount"), static_cast<qlonglong>(s.duplicatePaths.size()));
        m.insert(QStringLiteral("duplicatePaths"), s.duplicatePaths);
        m.insert(QStringLiteral("duplicateVersions"), s.duplicateVersions);
        m.insert(QStringLiteral("isSystem"), s.isSystem);
        m.insert(QStringLiteral("isProtected"), s.isProtected);
        list.append(m);
    }
    return list;
}

// The licence class of the row's own file (else of the first style whose
// class is known); empty for a stub or when no class is known.
QString licenceClassOf(const FontItem& row)
{
    const FontStyleItem* known = nullptr;
    for (const FontStyleItem& s : row.styles) {
        if (s.licenseCategory.isEmpty())
            continue;
        if (s.filePath == row.filePath)
            return s.licenseCategory;
        if (!known)
            known = &s;
    }
    return known ? known->licenseCategory : QString();
}

int signedByte(uint8_t v)
{
    return static_cast<int>(static_cast<int8_t>(v));
}

}  // namespace

int FontCatalogModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    auto lists = rowStore.read();
    return static_cast<int>(lists->rows.size()) + blankTailRows;
}

// A grid builds the cards past its viewport a few at a time, between frames.
// Told of a reset, it lets go of the card it is building by that card's row
// number, checked against the number of rows it is told of then: a row past
// the new end makes Qt warn ("DelegateModel::cancel: index out range") and
// leaves the grid waiting for that card, so it builds no card ahead of its
// viewport until its next reset. A removal of the row being built leaves the
// grid waiting the same way, for a number below the most rows it was told of
// since its last reset. So a reset never tells of fewer rows than that: rows
// past the new ones stay, blank, for the reset, and are removed right after
// it, before the views draw or build anything ahead.
void FontCatalogModel::resetShownRows(const std::function<void()>& change)
{
    beginResetModel();
    change();
    const int shown = static_cast<int>(rowStore.read()->rows.size());
    blankTailRows = std::max(0, rowsToldSinceReset - shown);
    endResetModel();
    if (blankTailRows == 0)
        return;
    beginRemoveRows(QModelIndex(), shown, shown + blankTailRows - 1);
    blankTailRows = 0;
    endRemoveRows();
}

// A grid left without rows lets go of the card it is building the same way
// as on a reset, against no rows at all; so the last row goes by a reset.
void FontCatalogModel::removeShownRow(int row, const std::function<void()>& change)
{
    if (rowCount() == 1) {
        resetShownRows(change);
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    change();
    endRemoveRows();
}

QHash<int, QByteArray> FontCatalogModel::roleNames() const
{
    static const char* const names[] = {
        "fontId",       "family",         "subfamily",       "format",          "glyphCount",
        "isActivated",  "isFavorite",     "previewText",     "filePath",        "fileUrl",
        "category",     "isVariable",     "isColor",         "fileSize",        "designer",
        "foundry",      "license",        "isSelected",      "styleCount",      "styles",
        "isGoogle",     "casing",         "sourceOrigin",    "isDownloaded",    "isActivationPending",
        "classification", "classificationName", "propWeight", "propWidth",      "propXHeight",
        "propContrast", "propCase",       "isMonospace",     "isSystem",        "isProtected",
        "useCount",     "lastUsedTime",   "lastUsedText",    "primaryScript",   "nativeSampleText",
        "scripts",      "version",        "lastModified",    "timedExpiresAt",  "isTimed",
        "licenseCategory",
    };
    QHash<int, QByteArray> roles;
    int role = FontIdRole;
    for (const char* name : names)
        roles.insert(role++, QByteArray(name));
    return roles;
}

QString FontCatalogModel::lastUsedText(int64_t lastUsedTime, int64_t now)
{
    if (lastUsedTime == 0)
        return {};
    const int64_t d = std::max<int64_t>(0, now - lastUsedTime);
    if (d < 60)
        return QStringLiteral("Just now");
    if (d < 3600)
        return QString::number(d / 60) + QStringLiteral("m ago");
    if (d < 86400)
        return QString::number(d / 3600) + QStringLiteral("h ago");
    if (d < 172800)
        return QStringLiteral("Yesterday");
    if (d < 604800)
        return QString::number(d / 86400) + QStringLiteral("d ago");
    return QDateTime::fromSecsSinceEpoch(lastUsedTime).toString(QStringLiteral("MMM d"));
}

// The text a row's card shows (its preview text role).
QString FontCatalogModel::cardPreviewText(const FontItem& row) const
{
    const bool symbolLike = row.primaryScript == QLatin1String("symbol")
                            || row.family.contains(QLatin1String("Material"), Qt::CaseInsensitive);
    const bool stockText = Kernova::containsStockPangram(viewState.customPreviewText().toStdString());
    if (viewState.hasCustomPreviewText() && !(symbolLike && stockText))
        return viewState.customPreviewText();
    if (!viewState.advanced().script.trimmed().isEmpty()) {
        const QString id = normalizeScriptName(viewState.advanced().script);
        if (!id.isEmpty()) {
            const std::string sample = Kernova::sampleTextForScript(id.toStdString());
            if (!sample.empty())
                return QString::fromUtf8(sample.data(), static_cast<qsizetype>(sample.size()));
        }
    }
    if (row.family.contains(QLatin1String("Material"), Qt::CaseInsensitive)
        && (row.primaryScript == QLatin1String("symbol") || row.category == QLatin1String("Monospace")
            || row.category == QLatin1String("Icon")))
        return iconSample();
    if (row.primaryScript == QLatin1String("symbol") && !row.nativeSampleText.isEmpty()
        && !row.nativeSampleText.contains(QChar(0x2190)) && !row.nativeSampleText.contains(QChar(0x2460)))
        return row.nativeSampleText;
    if (row.isGoogle || viewState.nativeScriptPreviewEnabled() || viewState.filterMode() == 3) {
        const QString& s = row.primaryScript;
        if (s == QLatin1String("latin") || s == QLatin1String("latin_ext") || s == QLatin1String("cyrillic")
            || s == QLatin1String("greek"))
            return viewState.previewText();
        if (!row.nativeSampleText.isEmpty())
            return row.nativeSampleText;
    }
    return viewState.previewText();
}

QVariant FontCatalogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0)
        return {};
    auto lists = rowStore.read();
    const int r = index.row();
    if (r >= lists->rows.size())
        return {};
    const FontItem& row = lists->rows.at(r);
    if (role == FamilyRole)
        return row.family;
    if (role == FontIdRole)
        return row.familyId;
    if (!row.hydrated) {
        // Only queues work; this call answers from the stub's values.
        scheduleRangeHydration(lists->rows, std::max(0, r - 15), std::min(r + 45, static_cast<int>(lists->rows.size()) - 1));
    }
    switch (role) {
    case SubfamilyRole:
        return row.subfamily;
    case FormatRole:
        return row.format;
    case GlyphCountRole:
        return row.glyphCount;
    case IsActivatedRole:
        return viewState.filterMode() == 9 || row.isSystem || row.isActivated;
    case IsFavoriteRole:
        return row.isFavorite;
    case PreviewTextRole:
        return cardPreviewText(row);
    case FilePathRole:
        return row.localPath.isEmpty() ? row.filePath : row.localPath;
    case FileUrlRole:
        if (row.isGoogle && !row.localPath.isEmpty())
            return QUrl::fromLocalFile(row.localPath);
        return fontUrlFromPath(row.filePath);
    case CategoryRole:
    case ClassificationNameRole:
        return row.category;
    case IsVariableRole:
        return row.isVariable;
    case IsColorRole:
        return row.isColor;
    case FileSizeRole:
        return static_cast<qulonglong>(row.fileSize);
    case DesignerRole:
        return row.designer;
    case FoundryRole:
        return row.foundry;
    case LicenseRole:
        return row.license;
    case IsSelectedRole:
        return selection.containsId(row.familyId);
    case StyleCountRole:
        return row.styleCount;
    case StylesRole:
        return styleMaps(row);
    case IsGoogleRole:
        return row.isGoogle;
    case CasingRole:
        return row.casing;
    case SourceOriginRole:
        return row.isGoogle ? QStringLiteral("GOOGLE") : QStringLiteral("LOCAL");
    case IsDownloadedRole:
        return row.isGoogle ? row.isDownloaded : true;
    case IsActivationPendingRole:
        return activation.isPending(row.familyId);
    case ClassificationRole:
        return signedByte(row.classification);
    case PropWeightRole:
        return signedByte(row.propWeight);
    case PropWidthRole:
        return signedByte(row.propWidth);
    case PropXHeightRole:
        return signedByte(row.propXHeight);
    case PropContrastRole:
        return signedByte(row.propContrast);
    case PropCaseRole:
        return signedByte(row.propCase);
    case IsMonospaceRole:
        return row.isMonospace;
    case IsSystemRole:
        return viewState.filterMode() == 9 || row.isSystem;
    case IsProtectedRole:
        return row.isProtected;
    case UseCountRole:
        return row.useCount;
    case LastUsedTimeRole:
        return static_cast<qlonglong>(row.lastUsedTime);
    case LastUsedTextRole:
        return lastUsedText(row.lastUsedTime, QDateTime::currentSecsSinceEpoch());
    case PrimaryScriptRole:
        return row.primaryScript;
    case NativeSampleTextRole:
        return row.nativeSampleText;
    case ScriptsRole:
        return row.scripts;
    case VersionRole:
        return row.version;
    case LastModifiedRole:
        return row.lastModified;
    case TimedExpiresAtRole:
        return static_cast<qlonglong>(row.timedExpiresAt);
    case IsTimedRole:
        return row.isActivated && row.timedExpiresAt > 0;
    case LicenseCategoryRole:
        return licenceClassOf(row);
    default:
        return {};
    }
}

QString FontCatalogModel::normalizePathKey(const QString& path)
{
    return normalizePathKeyNoTrailingSlash(path);
}

// The index it replaces, one entry a file, is freed on a worker.
void FontCatalogModel::rebuildPathIndex()
{
    QHash<QString, int> previous;
    const bool googleMissing = rowStore.write()->rebuildPathIndex(&previous);
    if (!previous.isEmpty())
        services.runTask([previous = std::move(previous)] {});
    if (googleMissing)
        rebuildGoogleIndexes();
}

void FontCatalogModel::rebuildGoogleIndexes()
{
    rowStore.write()->rebuildGoogleIndexes();
}

// Copies a row under the read lock; a stub schedules its neighbourhood.
// Any thread.
bool FontCatalogModel::getFontRowSnapshot(int row, FontItem& out) const
{
    auto lists = rowStore.read();
    if (!lists->rows.holds(row))
        return false;
    out = lists->rows.at(row);
    if (!out.hydrated && row < lists->rows.size())
        scheduleRangeHydration(lists->rows, std::max(0, row - 10), std::min(row + 30, static_cast<int>(lists->rows.size()) - 1));
    return true;
}
