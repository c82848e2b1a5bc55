#include "catalog/filter/RowBuilder.h"

#include "catalog/filter/FamilyAccumulator.h"
#include "catalog/filter/FamilyNameRules.h"
#include "catalog/filter/FolderAvailability.h"
#include "catalog/filter/RowInference.h"
#include "catalog/filter/WordText.h"
#include "catalog/model/FaceFiles.h"
#include "catalog/filter/SortOrders.h"
#include "catalog/systemfonts/HiddenSystemFonts.h"
#include "db/SearchRule.h"
#include "fontfile/SampleTexts.h"
#include "google/GoogleCatalog.h"
#include "google/GoogleFontCache.h"
#include "platform/PathKey.h"
#include "platform/SystemFontDirectories.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <optional>
#include <random>
#include <thread>

#include <sys/stat.h>

namespace {

// The files of the Google font cache folder with their sizes, read once and
// again only when the folder changed (downloads land there by renaming), so
// that resolving the cached copies of a build's Google styles costs one
// directory stat instead of several file stats per style.
class GoogleCacheListing {
public:
    // The cached copy for a style (see resolveLocalFontFile); empty when
    // none. `size` receives its size.
    QString resolve(const QString& url, const QString& family, const QString& style, qint64& size)
    {
        if (url.isEmpty())
            return {};
        const QString s = style.isEmpty() ? QStringLiteral("Regular") : style;
        if (!family.isEmpty()) {
            if (const auto it = m_files.constFind(Kernova::Google::namedFileName(family, s)); it != m_files.constEnd())
                return found(it, size);
            if (s.compare(QLatin1String("Regular"), Qt::CaseInsensitive) == 0) {
                const auto it = m_files.constFind(Kernova::Google::sanitizeFileName(family) + QStringLiteral(".ttf"));
                if (it != m_files.constEnd())
                    return found(it, size);
            }
        }
        if (Kernova::Google::isRemoteAddress(url)) {
            if (const auto it = m_files.constFind(Kernova::Google::hashFileName(url)); it != m_files.constEnd())
                return found(it, size);
            return {};
        }
        // A local path counts only when it names a file of the cache itself.
        const QFileInfo info(url);
        if (QDir::cleanPath(info.absolutePath()) == m_directory) {
            if (const auto it = m_files.constFind(info.fileName()); it != m_files.constEnd())
                return found(it, size);
        }
        return {};
    }

    static GoogleCacheListing current()
    {
        static QMutex mutex;
        static GoogleCacheListing held;
        const QString directory = QDir::cleanPath(Kernova::Google::cacheDirectory());
        struct stat info {};
        const qint64 stamp = ::stat(QFile::encodeName(directory).constData(), &info) == 0
                                 ? static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec
                                 : -1;
        QMutexLocker lock(&mutex);
        if (held.m_directory != directory || held.m_stamp != stamp || stamp < 0) {
            held = GoogleCacheListing();
            held.m_directory = directory;
            held.m_stamp = stamp;
            if (stamp >= 0) {
                const QFileInfoList files = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden);
                for (const QFileInfo& f : files)
                    held.m_files.insert(f.fileName(), f.size());
            }
        }
        return held;
    }

private:
    QString found(QHash<QString, qint64>::const_iterator it, qint64& size) const
    {
        size = it.value();
        return m_directory + QLatin1Char('/') + it.key();
    }

    QString m_directory;
    qint64 m_stamp = -1;
    QHash<QString, qint64> m_files;
};

// What one build reads besides its records, taken once at its start.
struct BuildContext {
    QSet<QString> hidden;  // lower-cased hidden system family names and paths
    QSet<QString> googleFamilies;  // lower-cased families of the Google catalogue
    std::optional<GoogleCacheListing> googleCache;  // read at the first Google style

    GoogleCacheListing& cache()
    {
        if (!googleCache)
            googleCache = GoogleCacheListing::current();
        return *googleCache;
    }
    bool isGoogleFamily(const QString& family) const
    {
        return !googleFamilies.isEmpty() && !family.isEmpty() && googleFamilies.contains(family.trimmed().toLower());
    }
};

bool startsWithHttp(const QString& path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// A record from the Google library: flagged so, a web address, or a file of
// a Google cache or download folder. A local file of a family the Google
// catalogue lists stays a local file.
bool isGoogleSource(bool flagged, const QString& path, const WordText& pathWords)
{
    if (flagged || startsWithHttp(path))
        return true;
    return pathWords.holdsAny({"googlefontscache", "google_fonts", "googlefonts", "google font", "google-font"});
}

QString fromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

uint8_t classByte(int32_t value)
{
    return value >= 0 && value <= 254 ? static_cast<uint8_t>(value) : 255;
}

bool isRegularStyleName(const QString& lowerName)
{
    return lowerName == QLatin1String("regular") || lowerName == QLatin1String("normal")
           || lowerName == QLatin1String("book") || lowerName == QLatin1String("roman");
}

// Whether `postscript` is the usual PostScript name of the family and style,
// both without blanks, joined by a hyphen, letter case aside: the search
// writes that one from the names. Compared unit by unit, without building
// the usual form; a text with a surrogate (case folding by code point) is
// compared the long way.
bool isUsualPostscript(QStringView postscript, QStringView family, QStringView style)
{
    const auto hasSurrogate = [](QStringView text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
    };
    if (hasSurrogate(postscript) || hasSurrogate(family) || hasSurrogate(style)) {
        QString usual = family.toString();
        usual.remove(QLatin1Char(' '));
        usual += QLatin1Char('-') + style.toString().remove(QLatin1Char(' '));
        return postscript.compare(usual, Qt::CaseInsensitive) == 0;
    }
    qsizetype at = 0;
    const auto follows = [&](QStringView part) {
        for (const QChar c : part) {
            if (c == QLatin1Char(' '))
                continue;
            if (at >= postscript.size() || postscript[at].toCaseFolded() != c.toCaseFolded())
                return false;
            ++at;
        }
        return true;
    };
    return follows(family) && follows(u"-") && follows(style) && at == postscript.size();
}

bool contains(const PathSet& set, const std::string& path)
{
    return !set.empty() && (set.count(path) > 0 || set.count(Kernova::Platform::pathKey(path)) > 0);
}

// The style key of a record: its style name trimmed and lower-cased, an
// empty name counting as "regular".
QString styleKey(const QString& styleName)
{
    const QString s = styleName.trimmed().toLower();
    return s.isEmpty() ? QStringLiteral("regular") : s;
}

// The family takes the record's class with the style's property classes
// (as inferred from its names).
void takeClassification(FamilyAccumulator& acc, const Kernova::DbFontRecord& r, const FontStyleItem& style,
                        float confidence, int priority)
{
    acc.classification = r.classification;
    acc.classificationConfidence = confidence;
    acc.classificationPriority = priority;
    acc.propWeight = style.propWeight;
    acc.propWidth = style.propWidth;
    acc.propXHeight = style.propXHeight;
    acc.propContrast = style.propContrast;
    acc.propCase = style.propCase;
}

// `family` is familyFromRecord() of the record, `path` its file path.
void accumulate(FamilyAccumulator& acc, const Kernova::DbFontRecord& r, const QString& family, const QString& path,
                const PathSet& activePaths, const PathSet& favoritePaths, BuildContext& context)
{
    QString styleName = fromUtf8(r.styleName).trimmed();
    if (styleName.isEmpty())
        styleName = internString(QStringLiteral("Regular"));
    if (acc.familyName.isEmpty())
        acc.familyName = family;

    // Google styles: the web address, and the copy the Google cache holds
    // (a copy under 8000 bytes is an unfinished download).
    const WordText pathWords(path);
    const bool google = isGoogleSource(r.isGoogle, path, pathWords);
    QString filePath = path;
    QString localPath = path;
    QString remoteUrl;
    bool downloaded = true;
    if (google) {
        if (startsWithHttp(path))
            remoteUrl = path;
        qint64 size = 0;
        localPath = context.cache().resolve(path, family, styleName, size);
        downloaded = (!localPath.isEmpty() && size >= Kernova::Google::kUsableCopyBytes)
                     || !path.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
        if (downloaded && !localPath.isEmpty())
            filePath = localPath;
    }
    const bool active = contains(activePaths, r.filePath);
    const bool favourite = contains(favoritePaths, r.filePath);
    const bool color = isColourFont(r.isColor, fromUtf8(r.format), family, path);
    const QString format = internString(color ? QStringLiteral("COLOR") : fromUtf8(r.format).toUpper());

    FontStyleItem style;
    style.styleName = styleName;
    if (!r.postscriptName.empty()) {
        // Kept only when the search cannot write it from the names.
        const QString postscript = fromUtf8(r.postscriptName);
        if (!isUsualPostscript(postscript, family, styleName))
            style.postscriptName = postscript;
    }
    if (acc.designer.isEmpty() && !r.designer.empty())
        acc.designer = internString(fromUtf8(r.designer).trimmed());
    if (acc.foundry.isEmpty() && !r.foundry.empty())
        acc.foundry = internString(fromUtf8(r.foundry).trimmed());
    style.filePath = filePath;
    style.localPath = localPath;
    style.remoteUrl = remoteUrl;
    style.format = format;
    style.glyphCount = r.glyphCount;
    style.isActivated = active;
    style.isFavorite = favourite;
    style.isVariable = r.isVariable;
    style.isColor = color;
    style.isOpenType = format == QLatin1String("OTF");
    style.isGoogle = google;
    style.isDownloaded = downloaded;
    style.isSystem = r.isSystem;
    style.isProtected = r.isProtected;
    style.fileSize = r.fileSize;
    style.lastWriteTime = r.lastWriteTime;
    const QString casing = fromUtf8(r.casing).trimmed();
    style.casing = internString(casing.isEmpty() ? QStringLiteral("mixed") : casing);
    style.licenseCategory = internString(fromUtf8(r.licenseCategory));
    style.classification = classByte(r.classification);
    style.propWeight = classByte(r.propWeight);
    style.propWidth = classByte(r.propWidth);
    style.propXHeight = classByte(r.propXHeight);
    style.propContrast = classByte(r.propContrast);
    style.propCase = classByte(r.propCase);
    style.isMonospace = r.isMonospace;
    style.version = fromUtf8(r.version).trimmed();
    if (filePath == path)
        inferStyleClasses(style, r.isMonospace, pathWords);
    else
        inferStyleClasses(style, r.isMonospace);
    const FontStyleItem inferred = style;

    const QString key = styleKey(styleName);  // the trimmed style name in lower case
    const qsizetype at = acc.styleKeys.indexOf(key);
    if (at < 0) {
        acc.styles.append(std::move(style));
        acc.styleKeys.append(key);
    } else {
        const auto same = acc.styles.begin() + at;
        // A second file of the same style: remembered as a duplicate; the
        // newer file represents the style.
        same->duplicatePaths.append(path);
        same->duplicateVersions.append(style.version);
        if (google) {
            same->isGoogle = true;
            if (same->remoteUrl.isEmpty())
                same->remoteUrl = remoteUrl;
        }
        if (static_cast<uint64_t>(style.lastWriteTime) > static_cast<uint64_t>(same->lastWriteTime)) {
            QStringList paths = std::move(same->duplicatePaths);
            QStringList versions = std::move(same->duplicateVersions);
            paths.last() = same->filePath;
            versions.last() = same->version;
            const bool wasGoogle = same->isGoogle;
            QString earlierUrl = std::move(same->remoteUrl);
            *same = std::move(style);
            same->duplicatePaths = std::move(paths);
            same->duplicateVersions = std::move(versions);
            same->isGoogle |= wasGoogle;
            if (same->remoteUrl.isEmpty())
                same->remoteUrl = std::move(earlierUrl);
        }
    }

    acc.totalFileSize += r.fileSize;
    acc.newestWriteTime = std::max(acc.newestWriteTime, static_cast<uint64_t>(r.lastWriteTime));
    acc.isVariable |= r.isVariable;
    acc.isColor |= color;
    acc.isOpenType |= format == QLatin1String("OTF");
    acc.isActivated |= active;
    acc.isFavorite |= favourite;
    if (acc.casing.isEmpty() || acc.casing == QLatin1String("mixed"))
        acc.casing = inferred.casing;
    acc.isSystem |= r.isSystem;
    acc.isProtected |= r.isProtected;
    if (acc.primaryScript == QLatin1String("latin") && !r.primaryScript.empty() && r.primaryScript != "latin")
        acc.primaryScript = internString(fromUtf8(r.primaryScript));
    acc.isMonospace |= inferred.isMonospace;
    acc.isGoogle |= google;

    if (r.classification >= 0 && r.classification <= 8) {
        const float weight = r.categorySource == 2 ? 1.5f : 1.0f;
        acc.classVotes[static_cast<size_t>(r.classification)] += r.categoryConf * weight;
        acc.classCounts[static_cast<size_t>(r.classification)] += 1;
        if (r.categorySource == 1)
            takeClassification(acc, r, inferred, 1.0f, 3);
        else if (acc.classificationPriority < 3 && isRegularStyleName(key))
            takeClassification(acc, r, inferred, r.categoryConf, 2);
        else if (acc.classificationPriority == 0)
            takeClassification(acc, r, inferred, r.categoryConf, 1);
    }
}

// The class of a family without a regular or user-set class: the largest
// positive vote (ties to the lower class; class 8 only with a strictly larger
// total than the best of 0..7).
void resolveVote(FamilyAccumulator& acc)
{
    if (acc.classificationPriority >= 2)
        return;
    int best = -1;
    for (int c = 0; c < 8; ++c) {
        if (acc.classVotes[c] > 0 && (best < 0 || acc.classVotes[c] > acc.classVotes[best]))
            best = c;
    }
    if (acc.classVotes[8] > 0 && (best < 0 || acc.classVotes[8] > acc.classVotes[best]))
        best = 8;
    if (best < 0)
        return;
    acc.classification = best;
    acc.classificationConfidence =
        acc.classCounts[best] < 1 ? 0.5f : acc.classVotes[best] / static_cast<float>(acc.classCounts[best]);
    for (const FontStyleItem& s : acc.styles) {
        if (s.classification == best) {
            acc.propWeight = s.propWeight;
            acc.propWidth = s.propWidth;
            acc.propXHeight = s.propXHeight;
            acc.propContrast = s.propContrast;
            acc.propCase = s.propCase;
            break;
        }
    }
}

bool anyStyle(const QList<FontStyleItem>& styles, int filter, uint8_t FontStyleItem::*field)
{
    return std::any_of(styles.begin(), styles.end(), [&](const FontStyleItem& s) { return s.*field == filter; });
}

// The category and property filters of the view: the row has the class (the
// one its card shows); some style has each property class asked for.
bool passesRowFilters(const FontItem& row, int classificationFilter, const CatalogFilterSnapshot& f)
{
    const auto matches = [&](int classification, bool monospace) {
        return classificationFilter == 5 ? (classification == 5 || monospace) : classification == classificationFilter;
    };
    if (classificationFilter >= 0 && !matches(row.classification, row.isMonospace))
        return false;
    const std::pair<int, uint8_t FontStyleItem::*> properties[] = {
        {f.weight, &FontStyleItem::propWeight},   {f.width, &FontStyleItem::propWidth},
        {f.xHeight, &FontStyleItem::propXHeight}, {f.contrast, &FontStyleItem::propContrast},
        {f.caseFilter, &FontStyleItem::propCase},
    };
    for (const auto& [value, field] : properties) {
        if (value >= 0 && !anyStyle(row.styles, value, field))
            return false;
    }
    if (f.monospace >= 0
        && std::none_of(row.styles.begin(), row.styles.end(),
                        [&](const FontStyleItem& s) { return s.isMonospace == (f.monospace == 1); }))
        return false;
    return true;
}

QString sampleTextOf(const QString& script)
{
    const std::string sample = Kernova::sampleTextForScript(script.toStdString());
    return QString::fromUtf8(sample.data(), static_cast<qsizetype>(sample.size()));
}

// Families of the Windows core set that name other scripts among theirs but
// are shown as Latin.
bool isLatinCoreFamily(const QString& family)
{
    static const QLatin1String names[] = {QLatin1String("Arial"),        QLatin1String("Times New Roman"),
                                          QLatin1String("Segoe UI"),     QLatin1String("Tahoma"),
                                          QLatin1String("Calibri"),      QLatin1String("Verdana"),
                                          QLatin1String("Trebuchet MS"), QLatin1String("Georgia")};
    return std::any_of(std::begin(names), std::end(names),
                       [&](QLatin1String n) { return family.compare(n, Qt::CaseInsensitive) == 0; });
}

// The text a row previews: the sample of the script the view filters by;
// else a symbol font's own sample (unless it is made of arrows or circled
// numbers, which the font may lack); else, when native previews are on, the
// sample of a row in a script other than Latin, Cyrillic or Greek; else the
// catalogue's preview text.
QString rowPreviewText(const FontItem& row, const QString& previewText, bool customPreviewActive,
                       const CatalogFilterSnapshot& filter)
{
    const QString script = filter.script.trimmed();
    if (!customPreviewActive && !script.isEmpty()) {
        const QString id = normalizeScriptName(script);
        if (!id.isEmpty()) {
            const QString sample = sampleTextOf(id);
            if (!sample.isEmpty())
                return sample;
        }
        return previewText;
    }
    const QString& native = row.nativeSampleText;
    if (row.primaryScript == QLatin1String("symbol")) {
        if (!native.isEmpty() && !native.contains(QChar(0x2190)) && !native.contains(QChar(0x2460)))
            return native;
        return previewText;
    }
    static const QLatin1String western[] = {QLatin1String("latin"), QLatin1String("latin_ext"),
                                            QLatin1String("cyrillic"), QLatin1String("greek")};
    const bool isWestern = std::any_of(std::begin(western), std::end(western),
                                       [&](QLatin1String w) { return row.primaryScript == w; });
    if (!customPreviewActive && filter.nativeScriptPreview && !isWestern && !native.isEmpty())
        return native;
    return previewText;
}

// The row of one family; nothing when every style's file is gone.
std::optional<FontItem> makeRow(FamilyAccumulator&& acc, int familyId, const QString& previewText,
                                bool hasCustomPreviewText, const CatalogFilterSnapshot& filter,
                                const QHash<QString, bool>* existing, const BuildContext& context)
{
    FontItem row;
    row.familyId = familyId;
    row.family = acc.familyName;
    const QString lowerFamily = acc.familyName.toLower();

    // The representative: the first style with the highest score.
    int bestScore = -999999;
    qsizetype best = 0;
    for (qsizetype i = 0; i < acc.styles.size(); ++i) {
        const int score = representativeScore(acc.styles.at(i), lowerFamily, acc.isColor, filter);
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    // Styles whose files are gone leave the row; the first remaining style
    // stands in for a removed representative.
    if (existing) {
        QList<FontStyleItem> kept;
        qsizetype keptBest = -1;
        for (qsizetype i = 0; i < acc.styles.size(); ++i) {
            const FontStyleItem& s = acc.styles.at(i);
            // A Google style not yet downloaded lives at its web address:
            // there is no file to miss.
            const QString& path = s.localPath.isEmpty() ? s.filePath : s.localPath;
            if (path.isEmpty() || startsWithHttp(path) || existing->value(path, false)) {
                if (i == best)
                    keptBest = kept.size();
                kept.append(s);
            }
        }
        if (kept.isEmpty())
            return std::nullopt;
        best = keptBest >= 0 ? keptBest : 0;
        acc.styles = std::move(kept);
    }
    const FontStyleItem& r = acc.styles.at(best);
    row.subfamily = r.styleName.isEmpty() ? internString(QStringLiteral("Regular")) : r.styleName;
    row.filePath = r.filePath;
    row.localPath = r.localPath;
    row.remoteUrl = r.remoteUrl;
    row.format = r.format;
    row.glyphCount = r.glyphCount;
    if (row.glyphCount < 1) {
        for (const FontStyleItem& s : acc.styles)
            row.glyphCount = std::max(row.glyphCount, s.glyphCount);
    }
    row.propWeight = r.propWeight;
    row.propWidth = r.propWidth;
    row.propXHeight = r.propXHeight;
    row.propContrast = r.propContrast;
    row.propCase = r.propCase;
    row.isMonospace = r.isMonospace;
    const int classification = familyClassification(acc.familyName, acc.classification, acc.isMonospace);
    row.classification = classByte(classification);
    row.classificationConfidence = acc.classificationConfidence;
    row.category = internString(classificationName(classification));
    row.designer = acc.designer;
    row.foundry = acc.foundry;
    row.isVariable = acc.isVariable;
    row.isColor = acc.isColor;
    row.isOpenType = acc.isOpenType;
    row.isActivated = acc.isActivated;
    row.isFavorite = acc.isFavorite;
    // A Google row (some style came from the Google library, or the Google
    // catalogue lists the family and no style is a file here) takes its
    // address, local copy and download state from its representative; a
    // local row is its own file: a family name found in the Google catalogue
    // does not make a local file Google's.
    const bool googleFiles = acc.isGoogle || std::any_of(acc.styles.cbegin(), acc.styles.cend(),
                                                         [](const FontStyleItem& s) { return s.isGoogle; });
    const bool localFiles = std::any_of(acc.styles.cbegin(), acc.styles.cend(), [](const FontStyleItem& s) {
        return !s.filePath.isEmpty() && !s.filePath.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
    });
    const bool google = googleFiles || (context.isGoogleFamily(acc.familyName) && !localFiles);
    if (google) {
        row.isGoogle = true;
        row.foundry = internString(QStringLiteral("Google Fonts"));
        row.isDownloaded = r.isDownloaded;
    } else {
        row.localPath = row.filePath;
        row.remoteUrl.clear();
        row.isDownloaded = true;
        row.isGoogle = false;
    }
    // A family mixing system files with the user's own is the user's to
    // activate: the row is a system row, and locked, only when every style
    // is a system file, and a protected one.
    const bool allSystem = !acc.styles.isEmpty()
                           ? std::all_of(acc.styles.cbegin(), acc.styles.cend(),
                                         [](const FontStyleItem& s) { return s.isSystem; })
                           : acc.isSystem;
    const bool allProtected = !acc.styles.isEmpty()
                              ? std::all_of(acc.styles.cbegin(), acc.styles.cend(),
                                            [](const FontStyleItem& s) { return s.isProtected; })
                              : acc.isProtected;
    row.isSystem = acc.isSystem && allSystem;
    row.isProtected = acc.isProtected && allProtected;
    row.fileSize = acc.totalFileSize;
    row.lastWriteTime = static_cast<int64_t>(acc.newestWriteTime);
    row.timedExpiresAt = static_cast<int64_t>(acc.timedExpiresAt);
    if (!acc.casing.isEmpty())
        row.casing = acc.casing;
    row.primaryScript = acc.primaryScript.isEmpty() ? internString(QStringLiteral("latin")) : acc.primaryScript;
    if (isLatinCoreFamily(acc.familyName))
        row.primaryScript = internString(QStringLiteral("latin"));
    row.nativeSampleText = internString(sampleTextOf(row.primaryScript));
    row.sampleText = rowPreviewText(row, previewText, hasCustomPreviewText, filter);
    row.styleCount = static_cast<int32_t>(acc.styles.size());
    row.styles = std::move(acc.styles);
    if (google) {
        for (FontStyleItem& s : row.styles)
            s.isGoogle = true;
    }
    row.hydrated = true;
    return row;
}

}  // namespace

void setSharedHiddenSystemFonts(const QSet<QString>& names)
{
    QSet<QString> normalized;
    for (const QString& n : names) {
        const QString t = HiddenSystemFonts::normalize(n);
        if (!t.isEmpty())
            normalized.insert(t);
    }
    std::lock_guard lock(HiddenSystemFonts::mutex());
    HiddenSystemFonts::sharedLocked() = std::move(normalized);
}

QSet<QString> sharedHiddenSystemFontsCopy()
{
    return HiddenSystemFonts::snapshot();
}

QString classificationName(int classification)
{
    const std::string_view name = Kernova::classificationName(classification);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QList<FontItem> groupRecordsIntoRows(const std::vector<Kernova::DbFontRecord>& records, const PathSet& activePaths,
                                     const PathSet& favoritePaths, const QString& previewText, int firstFamilyId,
                                     RowBuildTiming* timing, int classificationFilter, bool hasCustomPreviewText,
                                     const CatalogFilterSnapshot& filter, const FileExistenceCheck& fileExists)
{
    QElapsedTimer clock;
    clock.start();
    BuildContext context;
    context.hidden = sharedHiddenSystemFontsCopy();
    if (!records.empty())
        context.googleFamilies = Kernova::Google::googleCatalogFamilies();
    // A system font the user hid contributes nothing, not even its version.
    const auto hiddenSystemFont = [&](const QString& family, const std::string& path) {
        return !context.hidden.isEmpty()
               && (context.hidden.contains(family.toLower()) || context.hidden.contains(fromUtf8(path).toLower()));
    };

    // Versions of the system families, by family key and style key: a
    // library copy with another version becomes a row of its own.
    QHash<QString, QHash<QString, QString>> systemVersions;
    // Whether each record is a system font, asked once per record.
    std::vector<char> systemRecord(records.size(), 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Kernova::DbFontRecord& r = records[i];
        systemRecord[i] = r.isSystem || Kernova::Platform::isOsManagedFontPath(r.filePath);
        if (systemRecord[i]) {
            const QString family = fromUtf8(r.familyName).trimmed();
            if (family.isEmpty() || hiddenSystemFont(family, r.filePath))
                continue;
            systemVersions[family.toLower()].insert(styleKey(fromUtf8(r.styleName)),
                                                    normalizeVersionString(fromUtf8(r.version)));
        }
    }

    FamilyAccumulatorMap families;
    // Records come family by family: the name and key of a family are made
    // once for its run of records (a name of blanks only takes each file's).
    const std::string* runName = nullptr;
    QString runFamily;
    QString runKey;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Kernova::DbFontRecord& r = records[i];
        const QString path = fromUtf8(r.filePath);
        if (runName == nullptr || *runName != r.familyName) {
            const QString name = fromUtf8(r.familyName);
            runFamily = familyFromRecord(name, path);
            runKey = runFamily.toLower();
            runName = name.trimmed().isEmpty() ? nullptr : &r.familyName;
        }
        const QString& family = runFamily;
        QString key = runKey;
        const bool system = systemRecord[i];
        if (system && hiddenSystemFont(family, r.filePath))
            continue;
        if (!system && !systemVersions.isEmpty()) {
            const auto noted = systemVersions.constFind(key);
            if (noted != systemVersions.constEnd()) {
                const QString mine = normalizeVersionString(fromUtf8(r.version));
                const QString theirs = noted->value(styleKey(fromUtf8(r.styleName)));
                if (!mine.isEmpty() && !theirs.isEmpty() && mine != theirs)
                    key += QLatin1String("_lib_diff");
            }
        }
        accumulate(familyAccumulatorAt(families, key), r, family, path, activePaths, favoritePaths, context);
    }

    // Whether the style files exist, checked together in one batch.
    QHash<QString, bool> existing;
    if (fileExists) {
        QStringList paths;
        for (const FamilyAccumulator& acc : std::as_const(families)) {
            for (const FontStyleItem& s : acc.styles) {
                const QString& path = s.localPath.isEmpty() ? s.filePath : s.localPath;
                if (!path.isEmpty() && !startsWithHttp(path) && !existing.contains(path)) {
                    existing.insert(path, false);
                    paths.append(path);
                }
            }
        }
        const std::vector<bool> found = fileExists(paths);
        for (qsizetype i = 0; i < paths.size() && static_cast<std::size_t>(i) < found.size(); ++i)
            existing[paths.at(i)] = found[static_cast<std::size_t>(i)];
    }

    QList<FontItem> rows;
    rows.reserve(families.size());
    int nextId = firstFamilyId;
    for (auto it = families.begin(); it != families.end(); ++it) {
        FamilyAccumulator& acc = it.value();
        if (acc.styles.isEmpty())
            continue;
        resolveVote(acc);
        std::optional<FontItem> row =
            makeRow(std::move(acc), nextId++, previewText, hasCustomPreviewText, filter,
                    fileExists ? &existing : nullptr, context);
        if (row && passesRowFilters(*row, classificationFilter, filter))
            rows.append(std::move(*row));
    }
    sortItemsByName(rows);
    if (timing)
        timing->groupingMs = clock.elapsed();
    return rows;
}

bool isQueryOnlyStyleWords(const QString& text)
{
    static const QSet<QString> words = {
        QStringLiteral("bold"),   QStringLiteral("italic"), QStringLiteral("oblique"), QStringLiteral("regular"),
        QStringLiteral("normal"), QStringLiteral("roman"),  QStringLiteral("book"),    QStringLiteral("medium"),
        QStringLiteral("light"),  QStringLiteral("thin"),   QStringLiteral("black"),   QStringLiteral("semibold"),
    };
    const QStringList parts = text.trimmed().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    return std::all_of(parts.begin(), parts.end(), [](const QString& w) { return words.contains(w); });
}

bool familyNameLess(const FontItem& a, const FontItem& b)
{
    return a.family.compare(b.family, Qt::CaseInsensitive) < 0;
}

void sortItemsByName(QList<FontItem>& rows)
{
    // The database returns families in name order already: one pass
    // checks it instead of moving every row.
    if (!std::is_sorted(rows.cbegin(), rows.cend(), familyNameLess))
        std::sort(rows.begin(), rows.end(), familyNameLess);
}

void sortItemsByNameDescendingGrouped(QList<FontItem>& rows)
{
    const auto group = [](const QString& family) {
        const QString t = family.trimmed();
        if (t.isEmpty())
            return 2;
        const QChar c = t.front();
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return 0;
        return c.isDigit() || c.isPunct() || c.isSymbol() ? 1 : 2;
    };
    std::sort(rows.begin(), rows.end(), [&](const FontItem& a, const FontItem& b) {
        const int ga = group(a.family);
        const int gb = group(b.family);
        if (ga != gb)
            return ga < gb;
        return a.family.trimmed().compare(b.family.trimmed(), Qt::CaseInsensitive) > 0;
    });
}

void sortItemsByDateAdded(QList<FontItem>& rows)
{
    std::sort(rows.begin(), rows.end(), [](const FontItem& a, const FontItem& b) {
        return static_cast<uint64_t>(a.lastWriteTime) > static_cast<uint64_t>(b.lastWriteTime);
    });
}

void sortItemsByFileSize(QList<FontItem>& rows)
{
    std::sort(rows.begin(), rows.end(), [](const FontItem& a, const FontItem& b) {
        return static_cast<uint64_t>(a.fileSize) > static_cast<uint64_t>(b.fileSize);
    });
}

void sortItemsByStyleCount(QList<FontItem>& rows)
{
    std::sort(rows.begin(), rows.end(),
              [](const FontItem& a, const FontItem& b) { return a.styleCount > b.styleCount; });
}

void sortItemsBySearchRank(QList<FontItem>& rows, const QString& query)
{
    std::sort(rows.begin(), rows.end(), SearchRankLess(query));
}

void shuffleItems(QList<FontItem>& rows)
{
    std::random_device device;
    std::mt19937 generator(device());
    std::shuffle(rows.begin(), rows.end(), generator);
}

std::vector<bool> existingFontFiles(const QStringList& paths)
{
    std::vector<bool> found(static_cast<std::size_t>(paths.size()), false);
    if (paths.isEmpty())
        return found;
    const QStringList mounts = currentMountPoints();  // read once for the batch
    const auto check = [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const QString& path = paths.at(i);
            found[static_cast<std::size_t>(i)] = isDriveAvailable(path, mounts) && QFileInfo::exists(faceFilePath(path));
        }
    };
    // Large batches are examined on a few threads: a cold disk answers each
    // stat slowly, but answers several at once.
    const qsizetype threads = paths.size() < 512 ? 1 : 4;
    if (threads == 1) {
        check(0, paths.size());
        return found;
    }
    // std::vector<bool> packs bits, so each thread fills its own part first.
    std::vector<std::vector<char>> parts(static_cast<std::size_t>(threads));
    std::vector<std::thread> pool;
    const qsizetype chunk = (paths.size() + threads - 1) / threads;
    for (qsizetype t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            const qsizetype begin = t * chunk;
            const qsizetype end = std::min(paths.size(), begin + chunk);
            auto& part = parts[static_cast<std::size_t>(t)];
            for (qsizetype i = begin; i < end; ++i)
                part.push_back(
                    isDriveAvailable(paths.at(i), mounts) && QFileInfo::exists(faceFilePath(paths.at(i))) ? 1 : 0);
        });
    }
    for (auto& th : pool)
        th.join();
    std::size_t i = 0;
    for (const auto& part : parts) {
        for (char c : part)
            found[i++] = c != 0;
    }
    return found;
}
