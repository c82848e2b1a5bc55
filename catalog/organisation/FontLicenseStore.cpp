/*
 * Keeps licence records in a JSON document and builds the badge, tooltip and link texts from them.
 * Methods that look up a record load the document lazily through ensureLoaded. Saves merge new
 * values into the stored record and pass through store, which stamps, writes and announces it,
 * while deletion follows the same save-then-announce order itself. Each announcement raises a
 * revision number, so views that depend on it ask again.
 */
#include "catalog/organisation/FontLicenseStore.h"

#include "fontfile/LicenseClassifier.h"
#include "platform/DataPaths.h"

#include <QDateTime>
#include <QJsonValue>

#include <utility>

namespace {

// A field that is absent or holds something other than a string reads as an empty string, so
// callers need only one emptiness test.
QString field(const QJsonObject& record, const char* name)
{
    return record.value(QLatin1String(name)).toString();
}

// The first `keep` characters and "..." when the text is longer than `limit`.
QString cut(const QString& text, int limit, int keep)
{
    return text.size() > limit ? text.left(keep) + QStringLiteral("...") : text;
}

}  // namespace

FontLicenseStore::FontLicenseStore(QObject* parent)
    : QObject(parent), m_document(Kernova::Platform::defaultDataDirectory() / "font_licenses.json")
{
}

QString FontLicenseStore::documentPath() const
{
    return QString::fromStdString(m_document.file().string());
}

void FontLicenseStore::setDocumentPath(const QString& path)
{
    if (path == documentPath())
        return;
    // The loaded flag drops before the signal goes out, so a receiver that asks for a record at
    // once reads the new file instead of getting records of the old one.
    m_document.setFile(path.toStdString());
    m_initialized = false;
    emit documentPathChanged();
    reloadFromDisk();
}

// The flag is set once load returns, whatever it found, so later calls do no disk work until
// reloadFromDisk or a new path clears it.
void FontLicenseStore::ensureLoaded()
{
    if (m_initialized)
        return;
    m_document.load();
    m_initialized = true;
}

// Callers must have loaded the document and checked that the primary key is not empty. The record
// is taken by value, so the time stamp added here reaches both the document and the licenseUpdated
// signal.
void FontLicenseStore::store(const QString& family, const QString& filePath, QJsonObject record)
{
    record.insert(QStringLiteral("updatedAt"), static_cast<double>(QDateTime::currentMSecsSinceEpoch()));
    m_document.put(family, filePath, record);
    m_document.save();
    changed();
    emit licenseUpdated(LicenceDocument::primaryKey(family, filePath), record.toVariantMap());
}

// The number itself means nothing beyond having changed. The record getters are plain invokables
// without a notify signal, so a QML binding has to read changeRevision to be evaluated again.
void FontLicenseStore::changed()
{
    ++m_changeRevision;
    emit changeRevisionChanged();
}

QVariant FontLicenseStore::getRecord(const QString& family, const QString& filePath)
{
    ensureLoaded();
    const auto record = m_document.find(family, filePath);
    // A null pointer value arrives in QML as null, whereas an invalid QVariant would arrive as
    // undefined.
    return record ? QVariant(record->toVariantMap()) : QVariant::fromValue(nullptr);
}

bool FontLicenseStore::hasCustomLicense(const QString& family, const QString& filePath)
{
    ensureLoaded();
    const auto record = m_document.find(family, filePath);
    if (!record)
        return false;
    // One non-empty field is enough. The vendor is not in this list, so a record holding only a
    // vendor gives false.
    for (const char* name : {"tier", "customBadge", "notes", "clientName", "invoiceNo"})
        if (!field(*record, name).isEmpty())
            return true;
    return false;
}

QString FontLicenseStore::getNotes(const QString& family, const QString& filePath)
{
    ensureLoaded();
    const auto record = m_document.find(family, filePath);
    return record ? field(*record, "notes").trimmed() : QString();
}

bool FontLicenseStore::saveNotes(const QString& family, const QString& filePath, const QString& notesText)
{
    ensureLoaded();
    if (LicenceDocument::primaryKey(family, filePath).isEmpty())
        return false;
    // Starting from the stored record keeps its other fields, so saving or clearing notes leaves
    // tier, badge and client as they were.
    QJsonObject record = m_document.find(family, filePath).value_or(LicenceDocument::emptyRecord());
    record.insert(QStringLiteral("notes"), notesText.trimmed());
    store(family, filePath, std::move(record));
    return true;
}

bool FontLicenseStore::clearNotes(const QString& family, const QString& filePath)
{
    return saveNotes(family, filePath, QString());
}

bool FontLicenseStore::saveRecord(const QString& family, const QString& filePath, const QVariantMap& data)
{
    ensureLoaded();
    if (LicenceDocument::primaryKey(family, filePath).isEmpty())
        return false;
    // The new record is built from an empty one, so of the stored fields only those in kTextFields
    // carry over. Presence in `data` decides, not content: an absent key keeps the stored text,
    // while a key with an empty value clears it. For example, {notes: " ok "} stores "ok" and
    // leaves the stored tier alone.
    const QJsonObject existing = m_document.find(family, filePath).value_or(LicenceDocument::emptyRecord());
    QJsonObject record = LicenceDocument::emptyRecord();
    for (const char* name : LicenceDocument::kTextFields) {
        const QString key = QLatin1String(name);
        QString value = data.contains(key) ? data.value(key).toString() : field(existing, name);
        if (key != QLatin1String("tier"))
            value = value.trimmed();
        record.insert(key, value);
    }
    store(family, filePath, std::move(record));
    return true;
}

bool FontLicenseStore::deleteRecord(const QString& family, const QString& filePath)
{
    ensureLoaded();
    // When there was nothing to remove, the file is not written and no signal is sent.
    if (!m_document.remove(family, filePath))
        return false;
    m_document.save();
    changed();
    emit licenseDeleted(LicenceDocument::primaryKey(family, filePath));
    return true;
}

// The revision rises even when the file's content is the same as before, so dependent views always
// ask again.
void FontLicenseStore::reloadFromDisk()
{
    m_initialized = false;
    ensureLoaded();
    changed();
}

QString FontLicenseStore::guessTier(const QString& licenceText, const QString& filePath, const QString&) const
{
    // Without a lookup or a file path the stored class stays empty, and the guess has only the
    // licence text to go on.
    const QString stored = m_classOfFile && !filePath.isEmpty() ? m_classOfFile(filePath) : QString();
    return LicenceDocument::guessTier(stored, licenceText);
}

// The icon goes out under two keys, "icon" and "iconName", with the same value.
QVariantMap FontLicenseStore::licenseBadge(const QString& licenseCategory, bool isGoogle, bool isSystem) const
{
    const Kernova::LicenseBadgeText& b = Kernova::licenseBadgeText(licenseCategory.toStdString(), isGoogle, isSystem);
    return {{QStringLiteral("category"), QLatin1String(b.shown)},
            {QStringLiteral("title"), QLatin1String(b.title)},
            {QStringLiteral("description"), QLatin1String(b.description)},
            {QStringLiteral("icon"), QLatin1String(b.icon)},
            {QStringLiteral("iconName"), QLatin1String(b.icon)},
            {QStringLiteral("colorRole"), QLatin1String(b.colorRole)},
            {QStringLiteral("userManaged"), false}};
}

QString FontLicenseStore::badgeText(const QString& family, const QString& filePath)
{
    ensureLoaded();
    const auto record = m_document.find(family, filePath);
    if (!record)
        return {};
    const QString tier = field(*record, "tier");
    const QString badge = field(*record, "customBadge");
    if (tier.isEmpty() && badge.isEmpty())
        return {};
    // A custom badge wins over the tier: tier "Personal" with badge "Team" shows "Team", and
    // without the badge it shows "Personal".
    return !badge.isEmpty() ? badge : tier;
}

// The heading and the closing hint appear for every stored record, even one with all fields empty;
// the lines between them appear only for fields that have text.
QString FontLicenseStore::badgeTooltip(const QString& family, const QString& filePath)
{
    ensureLoaded();
    const auto record = m_document.find(family, filePath);
    if (!record)
        return {};
    const QString tier = field(*record, "tier");
    QStringList lines;
    lines << (tier.isEmpty() ? QStringLiteral("Custom License") : tier + QStringLiteral(" License"));
    const QString client = field(*record, "clientName");
    const QString vendor = field(*record, "vendor");
    const QString invoice = field(*record, "invoiceNo");
    const QString notes = field(*record, "notes").trimmed();
    if (!client.isEmpty())
        lines << QStringLiteral("Client / Project: ") + client;
    if (!vendor.isEmpty())
        lines << QStringLiteral("Vendor: ") + vendor;
    if (!invoice.isEmpty())
        lines << QStringLiteral("Invoice: ") + invoice;
    // A note of 80 characters is shown whole; one of 81 becomes its first 77 plus the dots, 80 in
    // all.
    if (!notes.isEmpty())
        lines << QStringLiteral("Notes: ") + cut(notes, 80, 77);
    lines << QStringLiteral("(Click badge to edit license & notes)");
    return lines.join(QLatin1Char('\n'));
}

// Goes through getNotes, which loads the document and trims, so a note of spaces alone gives no
// tooltip.
QString FontLicenseStore::notesTooltip(const QString& family, const QString& filePath)
{
    const QString notes = getNotes(family, filePath);
    if (notes.isEmpty())
        return {};
    return QStringLiteral("Notes: \"") + cut(notes, 70, 67) + QLatin1Char('"');
}

// The url is filled in whatever the verdict is, so a caller has to check "allowed" before opening
// it.
QVariantMap FontLicenseStore::licenseLinkTarget(const QString& text) const
{
    const LicenceDocument::Link link = LicenceDocument::licenceLink(text);
    return {{QStringLiteral("url"), link.url},
            {QStringLiteral("allowed"), link.allowed},
            {QStringLiteral("message"), link.refusal}};
}
