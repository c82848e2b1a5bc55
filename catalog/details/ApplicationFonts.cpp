/*
 * Gives the family name under which Qt can draw a font file, and remembers it by path.
 * registerFont starts from a path or URL and may fall back on a resolver, while loadedFamily
 * starts from a row's detail file and falls back on the row's own family. Both look in the shared
 * map first, call the registrar without holding the mutex, and store the first family returned.
 * Failures are not stored, so a later request tries again.
 */
#include "catalog/details/ApplicationFonts.h"

#include "render/SpecimenProbes.h"
#include "render/ApplicationFontFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QUrl>

namespace Kernova {

QString applicationFontLocalPath(const QString& argument)
{
    for (int prefix : {8, 7}) {
        const QLatin1String scheme(prefix == 8 ? "file:///" : "file://");
        if (argument.startsWith(scheme, Qt::CaseInsensitive)) {
            const QString local = QUrl(argument, QUrl::TolerantMode).toLocalFile();
            return QDir::toNativeSeparators(local.isEmpty() ? argument.mid(prefix) : local);
        }
    }
    return QDir::toNativeSeparators(argument);
}

ApplicationFontCache::ApplicationFontCache(Registrar registrar) : m_registrar(std::move(registrar))
{
    if (!m_registrar)
        m_registrar = [](const QString& path) {
            // Qt's engine asks FreeType for colour glyphs, whose SVG reader
            // follows a damaged index outside the file: never registered.
            if (!hasSoundSvgIndex(path))
                return QStringList();
            const int id = addApplicationFontFile(path);
            return id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        };
}

// An empty string means the key is not known, which is why callers test the result with isEmpty.
QString ApplicationFontCache::cached(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_families.find(key);
    return it == m_families.end() ? QString() : it->second;
}

void ApplicationFontCache::store(const QString& key, const QString& family)
{
    std::lock_guard lock(m_mutex);
    m_families[key] = family;
}

int ApplicationFontCache::registrations() const
{
    std::lock_guard lock(m_mutex);
    return m_registrations;
}

QString ApplicationFontCache::registerFont(const QString& argument, const std::function<QString(const QString&)>& resolve)
{
    if (argument.isEmpty())
        return {};
    QString path = applicationFontLocalPath(argument);
    if (QString f = cached(path); !f.isEmpty())
        return f;
    // Finds a missing path that was resolved on an earlier call, without running the resolver
    // again.
    if (QString f = cached(argument); !f.isEmpty())
        return f;
    if (!QFileInfo(path).isFile() && resolve) {
        const QString resolved = resolve(path);
        if (!resolved.isEmpty() && QFileInfo(resolved).isFile()) {
            path = QDir::toNativeSeparators(resolved);
            // The resolved copy may already be registered; then only the new argument is linked to
            // it.
            if (QString f = cached(path); !f.isEmpty()) {
                store(argument, f);
                return f;
            }
        }
    }
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    // Qt's font database is not called under the cache's lock.
    const QStringList families = m_registrar(path);
    {
        // Counts attempts, including those that gave no family.
        std::lock_guard lock(m_mutex);
        ++m_registrations;
    }
    // Another thread may have stored this path while the registrar ran outside the lock, so the
    // cache is asked once more.
    if (families.isEmpty())
        return cached(path);
    store(path, families.first());
    if (argument != path)
        store(argument, families.first());
    return families.first();
}

QString ApplicationFontCache::loadedFamily(const QString& detailFile, const QString& rowFamily,
                                           const QString& rowFilePath)
{
    if (detailFile.isEmpty() || !QFileInfo(detailFile).isFile())
        return rowFamily;
    // Same native form as the paths in registerFont, so both functions find each other's entries.
    const QString key = QDir::toNativeSeparators(detailFile);
    if (QString f = cached(key); !f.isEmpty())
        return f;
    const QStringList families = m_registrar(key);
    {
        std::lock_guard lock(m_mutex);
        ++m_registrations;
    }
    if (families.isEmpty())
        return rowFamily;
    store(key, families.first());
    if (!rowFilePath.isEmpty() && rowFilePath != key)
        store(rowFilePath, families.first());
    return families.first();
}

ApplicationFontCache& ApplicationFontCache::instance()
{
    // Built on the first call; the language makes other threads wait until it is ready.
    static ApplicationFontCache cache;
    return cache;
}

}  // namespace Kernova
