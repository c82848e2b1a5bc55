#pragma once

#include "library/organisation/LicenceDocument.h"

#include <QObject>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// The notes and licence records of font families, exposed to QML as
// "FontLicenseStore": reads and changes of the records, the texts the font
// card shows for them, the licence tier guess and the check of licence
// links. The document is read on first use and again on reloadFromDisk;
// every change is saved at once. GUI thread only.
class FontLicenseStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int changeRevision READ changeRevision NOTIFY changeRevisionChanged)
    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY changeRevisionChanged)
    // The document's file; the data folder's "font_licenses.json" unless set.
    Q_PROPERTY(QString documentPath READ documentPath WRITE setDocumentPath NOTIFY documentPathChanged)

public:
    explicit FontLicenseStore(QObject* parent = nullptr);

    int changeRevision() const { return m_changeRevision; }
    bool isInitialized() const { return m_initialized; }
    QString documentPath() const;
    void setDocumentPath(const QString& path);

    Q_INVOKABLE QString normalizeKey(const QString& value) const { return LicenceDocument::normalizeKey(value); }
    // The record (a map of the eight fields), or null.
    Q_INVOKABLE QVariant getRecord(const QString& family, const QString& filePath);
    Q_INVOKABLE bool hasCustomLicense(const QString& family, const QString& filePath);
    Q_INVOKABLE QString getNotes(const QString& family, const QString& filePath);
    Q_INVOKABLE bool saveNotes(const QString& family, const QString& filePath, const QString& notesText);
    Q_INVOKABLE bool clearNotes(const QString& family, const QString& filePath);
    // Fields of `data` replace those of the stored record; "tier" is kept
    // as given, the others are trimmed.
    Q_INVOKABLE bool saveRecord(const QString& family, const QString& filePath, const QVariantMap& data);
    Q_INVOKABLE bool deleteRecord(const QString& family, const QString& filePath);
    Q_INVOKABLE void reloadFromDisk();

    // What the font card shows: the badge ("" when the record has neither a
    // tier nor a badge), its tooltip, and the tooltip of the note marker.
    Q_INVOKABLE QString badgeText(const QString& family, const QString& filePath);
    Q_INVOKABLE QString badgeTooltip(const QString& family, const QString& filePath);
    Q_INVOKABLE QString notesTooltip(const QString& family, const QString& filePath);
    // The tier a new licence record starts from, by the licence class the
    // catalogue stored for the file (`family` is not consulted).
    Q_INVOKABLE QString guessTier(const QString& licenceText, const QString& filePath, const QString& family) const;
    // The badge of a stored licence class, from the one table every badge
    // uses: {category, title, description, icon, iconName, colorRole,
    // userManaged (false)}.
    Q_INVOKABLE QVariantMap licenseBadge(const QString& licenseCategory, bool isGoogle, bool isSystem) const;

    // Where the store learns the licence class the catalogue stored for a
    // file ("" when it holds none). GUI thread; unset, no class is known.
    using LicenceClassLookup = std::function<QString(const QString& filePath)>;
    void setLicenceClassLookup(LicenceClassLookup lookup) { m_classOfFile = std::move(lookup); }
    // {url, allowed, message}: the address a licence link opens, whether it
    // may be opened, and otherwise what to tell the user.
    Q_INVOKABLE QVariantMap licenseLinkTarget(const QString& text) const;

signals:
    void changeRevisionChanged();
    void documentPathChanged();
    void licenseUpdated(const QString& fontKey, const QVariantMap& record);
    void licenseDeleted(const QString& fontKey);

private:
    void ensureLoaded();
    // Stamps `record`, writes it and the document, and tells the views.
    void store(const QString& family, const QString& filePath, QJsonObject record);
    void changed();

    LicenceDocument m_document;
    LicenceClassLookup m_classOfFile;
    bool m_initialized = false;
    int m_changeRevision = 0;
};
