#pragma once

#include <QJsonObject>
#include <QString>

#include <filesystem>
#include <optional>

// The notes and licence records of font families, kept in one JSON
// document ("font_licenses.json"): a map from key to record, where a key is a
// family name or a file path, trimmed and lower-cased. A record is stored
// under the family key and, when it differs, under the path key too.
//
// The file is written whole to a temporary file and renamed over the old
// one; a file that cannot be understood is kept aside as
// "<name>.broken-<time>" and logged, so no later save overwrites it.
//
// Plain data: not thread-safe; its owner serialises the calls.
class LicenceDocument {
public:
    // The text fields of a record; "updatedAt" (milliseconds since 1970)
    // is the eighth.
    static const char* const kTextFields[7];

    explicit LicenceDocument(std::filesystem::path file = {});

    const std::filesystem::path& file() const { return m_file; }
    void setFile(std::filesystem::path file);

    // Reads the file. A missing or empty file gives an empty map. A file
    // that is not a JSON object is kept aside and the map stays as it was;
    // false then.
    bool load();
    // Writes the map; false (logged) when the file could not be written,
    // which leaves the old file whole.
    bool save() const;
    // The document as it is written: two-space indentation.
    QByteArray serialised() const;

    static QString normalizeKey(const QString& value);
    // The record under the family key, else under the path key; normalised
    // so that every field is present with its type.
    std::optional<QJsonObject> find(const QString& family, const QString& filePath) const;
    // Stores the record under both keys; false when neither key exists.
    bool put(const QString& family, const QString& filePath, const QJsonObject& record);
    // Removes both keys; false when neither key exists.
    bool remove(const QString& family, const QString& filePath);
    // The key a change is announced under: the family key, else the path key.
    static QString primaryKey(const QString& family, const QString& filePath);
    const QJsonObject& records() const { return m_records; }

    static QJsonObject emptyRecord();
    static QJsonObject normalisedRecord(const QJsonObject& stored);

    // The licence tier a new record starts from: the one of the licence
    // class the catalogue stored for the font's file, or, when it holds no
    // class for it, of the class its licence text gives.
    static QString guessTier(const QString& storedClass, const QString& licenceText);

    // Where a licence link leads: the address it is opened as, and whether
    // it may be opened (http, https and mailto only); `refusal` says why not.
    struct Link {
        QString url;
        bool allowed = false;
        QString refusal;
    };
    static Link licenceLink(const QString& text);

private:
    void keepAside(const QByteArray& bytes, const std::string& why) const;

    std::filesystem::path m_file;
    QJsonObject m_records;
};
