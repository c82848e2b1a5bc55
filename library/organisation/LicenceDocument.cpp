/*
 * Holds licence records in memory as one JSON object and moves them between that object and a file
 * on disk. load() replaces the whole map or, on failure, leaves it alone; put() and remove()
 * change only the map, so nothing reaches the disk until save(). Every lookup and change goes
 * through normalizeKey(), and records pass through normalisedRecord() on the way in and out, so
 * callers see a fixed set of fields. The static helpers for tiers and links use no stored state.
 */
#include "library/organisation/LicenceDocument.h"

#include "fontfile/LicenseClassifier.h"
#include "platform/AtomicFile.h"
#include "platform/Logger.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

namespace fs = std::filesystem;

// emptyRecord() and normalisedRecord() both loop over this list, so a name added here becomes part
// of each record; the array size is repeated in the header and must change with it.
const char* const LicenceDocument::kTextFields[7] = {"tier",       "customBadge", "vendor", "invoiceNo",
                                                      "licenseUrl", "clientName",  "notes"};

// Only the path is stored here; the map stays empty until load() is called.
LicenceDocument::LicenceDocument(fs::path file) : m_file(std::move(file)) {}

// Changes the path alone. Records already in the map stay, so a save() without a load() first
// writes them to the new path.
void LicenceDocument::setFile(fs::path file)
{
    m_file = std::move(file);
}

bool LicenceDocument::load()
{
    using Kernova::Platform::ReadStatus;
    const Kernova::Platform::FileContent content =
        Kernova::Platform::readRegularFile(m_file, Kernova::Platform::kMaxStateFileBytes);
    // No file yet is a normal start, not a failure: the map is cleared and the result is true.
    if (content.status == ReadStatus::Missing) {
        m_records = {};
        return true;
    }
    // m_records is not touched on this path, so what was loaded earlier survives the failure.
    if (content.status != ReadStatus::Ok) {
        Kernova::Platform::moveFileAside(m_file, "is not a readable regular file of a sensible size");
        logWarn("[FontLicenseStore] Failed to load font_licenses.json: " + m_file.string() + " cannot be read");
        return false;
    }
    const QByteArray bytes = QByteArray::fromStdString(content.bytes);
    // Blank content is caught before parsing, because the JSON parser reports an empty document as
    // an error and the file would then be set aside.
    if (bytes.trimmed().isEmpty()) {
        m_records = {};
        return true;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON can still be refused here: an array such as [] parses without error but is no map
    // of records.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        const std::string why = error.error != QJsonParseError::NoError
                                    ? "cannot be parsed (" + error.errorString().toStdString() + ")"
                                    : std::string("is not a JSON object");
        logWarn("[FontLicenseStore] Failed to load font_licenses.json: " + m_file.string() + " " + why);
        keepAside(bytes, why);
        return false;
    }
    // Keys are looked up trimmed and lower-cased; a key written otherwise
    // (a hand-edited file) is filed under that form, unless it is taken. The
    // empty key names nothing and is dropped.
    QJsonObject records = doc.object();
    // The key list is a copy, so the loop can take and insert entries without upsetting its own
    // iteration.
    const QStringList keys = records.keys();
    for (const QString& key : keys) {
        const QString normal = normalizeKey(key);
        // A key already in normal form wins over other spellings: with "Arial" and "arial" both
        // present, "arial" stays and the value of "Arial" is dropped. The empty key equals its own
        // normal form, hence the second test, which lets it through to be removed.
        if (normal == key && !normal.isEmpty())
            continue;
        const QJsonValue value = records.take(key);
        if (!normal.isEmpty() && !records.contains(normal))
            records.insert(normal, value);
    }
    // Assigned only once everything has succeeded, so a failed load never leaves a half-read map.
    m_records = records;
    return true;
}

// Expects the bytes load() has already read, so that a copy can still be written when the rename
// fails.
void LicenceDocument::keepAside(const QByteArray& bytes, const std::string& why) const
{
    const std::string stamp = QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss").toStdString();
    fs::path aside = m_file;
    aside += ".broken-" + stamp;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as a taken name. A
    // second broken file within the same second gets the suffix "-1", the next "-2".
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        aside = m_file;
        aside += ".broken-" + stamp + "-" + std::to_string(n);
    }
    // Renamed, not copied: the next save then starts a fresh file and the
    // old bytes stay where the log says.
    fs::rename(m_file, aside, ec);
    // When the rename fails, the bytes in memory are written under the new name instead; the
    // original then stays where it is as well.
    if (ec && !Kernova::Platform::writeFileAtomically(aside, bytes.toStdString())) {
        logError("[FontLicenseStore] " + m_file.string() + " " + why + "; it could not be kept aside as " +
                 aside.string());
        return;
    }
    logWarn("[FontLicenseStore] " + m_file.string() + " " + why + "; kept aside as " + aside.string());
}

QByteArray LicenceDocument::serialised() const
{
    // Qt indents by four; every line's indent is a multiple of four and no
    // string holds a raw line break, so halving the leading blanks is exact.
    const QByteArray fourSpaced = QJsonDocument(m_records).toJson(QJsonDocument::Indented);
    QByteArray out;
    out.reserve(fourSpaced.size());
    for (const QByteArray& line : fourSpaced.split('\n')) {
        qsizetype blanks = 0;
        while (blanks < line.size() && line.at(blanks) == ' ')
            ++blanks;
        // A line with eight leading blanks comes out with four; blanks further along the line are
        // kept by mid().
        out += QByteArray(blanks / 2, ' ') + line.mid(blanks) + '\n';
    }
    // Qt's text ends in a line break, so split() yields a last empty piece and the loop adds one
    // break too many for it.
    out.chop(1);
    return out;
}

// A directory that cannot be created is not reported separately; it shows up as the failed write
// below.
bool LicenceDocument::save() const
{
    std::error_code ec;
    if (m_file.has_parent_path())
        fs::create_directories(m_file.parent_path(), ec);
    if (!Kernova::Platform::writeFileAtomically(m_file, serialised().toStdString())) {
        logWarn("[FontLicenseStore] Failed to save font_licenses.json: " + m_file.string() + " could not be written");
        return false;
    }
    return true;
}

// Map keys must all be made here. Because of the lower-casing, two paths that differ only in case
// share one record.
QString LicenceDocument::normalizeKey(const QString& value)
{
    return value.trimmed().toLower();
}

QString LicenceDocument::primaryKey(const QString& family, const QString& filePath)
{
    const QString familyKey = normalizeKey(family);
    return familyKey.isEmpty() ? normalizeKey(filePath) : familyKey;
}

QJsonObject LicenceDocument::emptyRecord()
{
    QJsonObject record;
    for (const char* field : kTextFields)
        record.insert(QLatin1String(field), QString());
    record.insert(QStringLiteral("updatedAt"), 0);
    return record;
}

// Starts from the empty record and copies only values of the right type: a "tier" of 5 becomes "",
// and fields outside the known eight are dropped.
QJsonObject LicenceDocument::normalisedRecord(const QJsonObject& stored)
{
    QJsonObject record = emptyRecord();
    for (const char* field : kTextFields) {
        const QJsonValue v = stored.value(QLatin1String(field));
        if (v.isString())
            record.insert(QLatin1String(field), v.toString());
    }
    const QJsonValue at = stored.value(QStringLiteral("updatedAt"));
    if (at.isDouble())
        record.insert(QStringLiteral("updatedAt"), at.toDouble());
    return record;
}

std::optional<QJsonObject> LicenceDocument::find(const QString& family, const QString& filePath) const
{
    // The family key is tried first. A value there that is not an object is passed over, so the
    // path key can still answer.
    for (const QString& key : {normalizeKey(family), normalizeKey(filePath)}) {
        if (key.isEmpty())
            continue;
        const QJsonValue v = m_records.value(key);
        if (v.isObject())
            return normalisedRecord(v.toObject());
    }
    return std::nullopt;
}

// Only the keys given are written: a call with just a family leaves an older record under a path
// key as it was. "updatedAt" is taken from the caller, not set here.
bool LicenceDocument::put(const QString& family, const QString& filePath, const QJsonObject& record)
{
    const QString familyKey = normalizeKey(family);
    const QString pathKey = normalizeKey(filePath);
    if (familyKey.isEmpty() && pathKey.isEmpty())
        return false;
    const QJsonObject stored = normalisedRecord(record);
    if (!familyKey.isEmpty())
        m_records.insert(familyKey, stored);
    if (!pathKey.isEmpty() && pathKey != familyKey)
        m_records.insert(pathKey, stored);
    return true;
}

// True means that a usable key was given, not that a record was found under it.
bool LicenceDocument::remove(const QString& family, const QString& filePath)
{
    const QString familyKey = normalizeKey(family);
    const QString pathKey = normalizeKey(filePath);
    if (familyKey.isEmpty() && pathKey.isEmpty())
        return false;
    if (!familyKey.isEmpty())
        m_records.remove(familyKey);
    if (!pathKey.isEmpty())
        m_records.remove(pathKey);
    return true;
}

QString LicenceDocument::guessTier(const QString& storedClass, const QString& licenceText)
{
    // The class the catalogue stored for the file decides; a file it does
    // not hold is classified from the licence text alone, by the same rule.
    const std::string licenceClass =
        storedClass.isEmpty()
            ? Kernova::classifyLicenseCategory(licenceText.toStdString(), {}, {}, false, false, 0)
            : storedClass.toStdString();
    return QString::fromLatin1(Kernova::licenseTierForClass(licenceClass));
}

LicenceDocument::Link LicenceDocument::licenceLink(const QString& text)
{
    Link link;
    const QString t = text.trimmed();
    // Blank text gives an empty url and an empty refusal, which tells "nothing to open" apart from
    // a refused link.
    if (t.isEmpty())
        return link;
    if (t.contains(QLatin1String("://")) || t.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        link.url = t;
    else if (!t.contains(QLatin1String(":\\")) && t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('/'))
             && !t.contains(QLatin1Char('\\')))
        link.url = QStringLiteral("https://") + t;  // a bare site name
    else
        link.url = QStringLiteral("file:///") + QString(t).replace(QLatin1Char('\\'), QLatin1Char('/'));

    // Only web and mail addresses go to the system's handler: a file or a
    // custom scheme could start a program.
    const QUrl url(link.url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
                          || scheme == QLatin1String("mailto"))) {
        link.allowed = true;
        return link;
    }
    // The url stays filled in on refusal, so callers must test `allowed`. Without a scheme the
    // message quotes the trimmed text instead.
    link.refusal = QStringLiteral("Only web (http, https) and e-mail (mailto) links can be opened; \"")
                   + (scheme.isEmpty() ? t : scheme + QLatin1Char(':')) + QStringLiteral("\" was not opened.");
    return link;
}
