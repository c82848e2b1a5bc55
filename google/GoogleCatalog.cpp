/*
 * Picks the catalogue document in effect and supplies the parser with what it needs from the
 * environment: configured hosts, script detector and the cache folder's listing. A load reads the
 * chosen document, falls back to the built-in one when that cannot be read, adds the variable-font
 * list and returns plain rows. Separately, the lower-cased family names are kept in a process-wide
 * set for quick membership tests. The detector and that set have a mutex of their own.
 */
#include "google/GoogleCatalog.h"

#include "db/FontDatabase.h"
#include "google/GoogleEndpoints.h"
#include "google/GoogleFontCache.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <memory>
#include <mutex>

// The resource initialiser lives outside any namespace.
static void initGoogleDataResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(google_data); });
}

namespace Kernova::Google {
namespace {

QMutex& detectorMutex()
{
    static QMutex m;
    return m;
}

// Read or replace the detector only while holding detectorMutex.
std::function<std::string(std::string_view)>& detector()
{
    static std::function<std::string(std::string_view)> d;
    return d;
}

// An empty set stands for names not read yet, so the mutex must cover both the test and the
// filling.
struct FamilySet {
    QMutex mutex;
    QSet<QString> names;
};

FamilySet& familySet()
{
    static FamilySet s;
    return s;
}

GoogleCatalogContext makeContext(const CacheLister& listCache)
{
    const GoogleEndpoints endpoints = GoogleEndpoints::current();
    GoogleCatalogContext ctx;
    ctx.rawPrefix = endpoints.rawPrefix().toStdString();
    ctx.cdnPrefix = endpoints.cdnPrefix().toStdString();
    // On the built-in hosts every address stays as it is written.
    if (!(endpoints == GoogleEndpoints::defaults()))
        ctx.rebase = [endpoints](const std::string& url) {
            return endpoints.rebase(QString::fromStdString(url)).toStdString();
        };
    // The allowed addresses are worked out once here and moved into the check, which runs for many
    // addresses per load.
    ctx.isAllowedUrl = [allowed = AllowedAddresses(endpoints)](const std::string& url) { return allowed.allows(url); };
    {
        QMutexLocker lock(&detectorMutex());
        // Copied under the lock, so a detector set during a load takes effect with the next one.
        ctx.detectScript = detector();
    }
    // The cache folder is listed once per load: a catalogue asks for a
    // local copy of every family and style, nearly always finding none.
    ctx.localCopy = [listing = std::make_shared<const CacheListing>(listCache(cacheDirectory()))](
                        const std::string& url, const std::string& alt, const std::string& family,
                        const std::string& style) -> std::string {
        if (listing->isEmpty())
            return {};
        const QString path = resolveLocalFontFileIn(*listing, QString::fromStdString(url), QString::fromStdString(alt),
                                                    QString::fromStdString(family), QString::fromStdString(style));
        // A file below kUsableCopyBytes is reported as no copy, the same limit the batch download
        // applies.
        return !path.isEmpty() && listing->sizeOf(path) >= kUsableCopyBytes ? path.toStdString() : std::string();
    };
    return ctx;
}

}  // namespace

QString storedCatalogPath()
{
    return QString::fromStdString(FontDatabase::getDataDirectory()) + QStringLiteral("/google_fonts_catalog.json");
}

QString metadataTempPath()
{
    return QString::fromStdString(FontDatabase::getDataDirectory()) + QStringLiteral("/google_metadata_temp.json");
}

QString chosenCatalogPath()
{
    initGoogleDataResources();
    const QFileInfo stored(storedCatalogPath());
    // Exactly 100,000 bytes is not enough; the stored file must be larger.
    if (stored.isFile() && stored.size() > kStoredCatalogMinimumBytes)
        return stored.filePath();
    return QString::fromLatin1(kBuiltInCatalog);
}

bool readWholeDocument(const QString& path, QByteArray& out)
{
    initGoogleDataResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The size is tested before reading, so an oversized document costs no memory.
    if (file.size() > qint64(kMaxDocumentBytes))
        return false;
    out = file.readAll();
    return true;
}

GoogleCatalogLoad loadGoogleCatalog() { return loadGoogleCatalog(&CacheListing::read); }

GoogleCatalogLoad loadGoogleCatalog(const CacheLister& listCache)
{
    GoogleCatalogLoad load;
    QByteArray bytes;
    // The second read is tried when the chosen document cannot be opened or is too large. A
    // document that opens but is not JSON gets no such second chance; the load then reports opened
    // without parsed.
    if (!readWholeDocument(chosenCatalogPath(), bytes) && !readWholeDocument(QString::fromLatin1(kBuiltInCatalog), bytes))
        return load;
    load.opened = true;
    QByteArray variableBytes;
    VariableFamilies variable;
    // Without this list the load goes on, and variable families are recognised by the axis
    // brackets in their addresses alone.
    if (readWholeDocument(QString::fromLatin1(kBuiltInVariableFonts), variableBytes))
        variable = parseVariableFamilies(std::string_view(variableBytes.constData(), std::size_t(variableBytes.size())));
    CatalogReadResult read =
        readGoogleCatalog(std::string_view(bytes.constData(), std::size_t(bytes.size())), variable, makeContext(listCache));
    load.parsed = read.parsed;
    load.rows = std::move(read.rows);
    return load;
}

void setFamilyScriptDetector(std::function<std::string(std::string_view)> d)
{
    QMutexLocker lock(&detectorMutex());
    detector() = std::move(d);
}

QSet<QString> googleCatalogFamilies()
{
    FamilySet& set = familySet();
    // Held through the file read, so threads arriving together wait for one reading instead of
    // starting their own.
    QMutexLocker lock(&set.mutex);
    if (!set.names.isEmpty())
        return set.names;
    QByteArray bytes;
    if (!readWholeDocument(chosenCatalogPath(), bytes) && !readWholeDocument(QString::fromLatin1(kBuiltInCatalog), bytes))
        return {};
    // A failed read or parse returns without touching the stored set, which leaves the next call
    // free to try again.
    const auto names = catalogFamilyNames(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!names)
        return {};
    QSet<QString> filled;
    filled.reserve(qsizetype(names->size()));
    for (const std::string& name : *names)
        filled.insert(QString::fromStdString(name).toLower());
    set.names = filled;
    return set.names;
}

bool isGoogleCatalogFamily(const QString& familyName)
{
    if (familyName.isEmpty())
        return false;
    // Trimmed and lower-cased the way the stored names are, so " Open Sans " finds "open sans".
    return googleCatalogFamilies().contains(familyName.trimmed().toLower());
}

void resetGoogleCatalogFamilies()
{
    QMutexLocker lock(&familySet().mutex);
    familySet().names.clear();
}

}  // namespace Kernova::Google
