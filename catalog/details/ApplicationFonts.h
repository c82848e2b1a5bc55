#pragma once

// Fonts made drawable by Qt: files added to the application font database,
// remembered per path so each file is added once per process.

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <unordered_map>

namespace Kernova {

// The local file a path or "file:" URL names. Only a URL is percent-decoded;
// a plain path is taken as it stands (a file may have "%41" in its name).
QString applicationFontLocalPath(const QString& pathOrUrl);

class ApplicationFontCache {
public:
    // Adds a file to Qt's font database and gives its families (none on
    // failure). Tests put their own in its place.
    using Registrar = std::function<QStringList(const QString& path)>;

    explicit ApplicationFontCache(Registrar registrar = {});

    // The family under which Qt draws the file or URL, registering it on
    // first use; empty on failure. `resolve` maps a missing path to a local
    // copy (the Google Fonts cache) and may be empty.
    QString registerFont(const QString& pathOrUrl, const std::function<QString(const QString&)>& resolve = {});

    // The family for the detail file of a row: cached, else registered and
    // cached under the file and, when different, the row's path; else the
    // row's own family.
    QString loadedFamily(const QString& detailFile, const QString& rowFamily, const QString& rowFilePath);

    int registrations() const;

    static ApplicationFontCache& instance();

private:
    QString cached(const QString& key) const;
    void store(const QString& key, const QString& family);

    Registrar m_registrar;
    mutable std::mutex m_mutex;
    std::unordered_map<QString, QString> m_families;
    int m_registrations = 0;
};

}  // namespace Kernova
