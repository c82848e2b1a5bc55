/*
 * Turns a stored collection into real folders of font files that a drag can hand over.
 * exportCollection looks the record up, opens a new temporary folder and starts
 * exportCollectionFolder, which makes one folder, places the member files through
 * linkOrCopyIntoFolder and calls itself for the child collections. The Result and the list of ids
 * already done are passed down by reference, so the counts add up over the tree. The files on disk
 * belong to m_root, so the paths in a Result end with the next export of a known collection or
 * with the exporter.
 */
#include "catalog/organisation/CollectionExport.h"

#include "library/organisation/CollectionStore.h"
#include "platform/Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

QString sanitizeCollectionFolderName(const QString& name)
{
    QString out = name.trimmed();
    for (QChar& c : out) {
        if (QStringView(u"<>:\"/\\|?*").contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    }
    out = out.trimmed();
    // all_of is true for empty text, hence the check before it. ".." becomes "__", while "v1.."
    // keeps its dots because other characters are present.
    if (!out.isEmpty() && std::all_of(out.begin(), out.end(), [](QChar c) { return c == QLatin1Char('.'); }))
        out.fill(QLatin1Char('_'));
    return out.isEmpty() ? QStringLiteral("Collection") : out;
}

bool linkOrCopyIntoFolder(const QString& source, const QString& folder)
{
    if (source.isEmpty())
        return false;
    const QString cleaned = QDir::cleanPath(source);
    const QFileInfo info(cleaned);
    if (!info.isFile())
        return false;
    QString target = folder + QLatin1Char('/') + info.fileName();
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too and that
    // name also counts as taken. With "A.b.ttf" present, completeBaseName gives "A.b" and the next
    // try is "A.b_1.ttf".
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = folder + QLatin1Char('/') +
                 QStringLiteral("%1_%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
    std::error_code ec;
    const fs::path from(cleaned.toStdString());
    const fs::path to(target.toStdString());
    fs::create_hard_link(from, to, ec);
    if (!ec)
        return true;
    // Reached on any link error, not just for another volume. With copy_options::none a target
    // that has appeared meanwhile is an error and is not replaced.
    fs::copy_file(from, to, fs::copy_options::none, ec);
    if (ec) {
        logWarn("Collection export: could not place " + cleaned.toStdString() + ": " + ec.message());
        return false;
    }
    return true;
}

QString collectionDragLabel(const QString& name, int exportedFileCount, int subCollectionCount)
{
    if (exportedFileCount == 0)
        return QStringLiteral("%1 (Empty Folder)").arg(name);
    const QString plural = exportedFileCount == 1 ? QString() : QStringLiteral("s");
    if (subCollectionCount == 0)
        return QStringLiteral("%1 (%2 Font%3)").arg(name).arg(exportedFileCount).arg(plural);
    // The tree figure includes the dragged collection itself: two sub-collections give "3 Tree".
    return QStringLiteral("%1 (%2 Font%3, %4 Tree)")
        .arg(name)
        .arg(exportedFileCount)
        .arg(plural)
        .arg(subCollectionCount + 1);
}

CollectionExporter::CollectionExporter(CollectionStore& store, MemberFiles memberFiles)
    : m_store(store), m_memberFiles(std::move(memberFiles))
{
}

CollectionExporter::~CollectionExporter() = default;

QString CollectionExporter::exportRoot() const
{
    return m_root ? m_root->path() : QString();
}

CollectionExporter::Result CollectionExporter::exportCollection(const std::string& collectionId)
{
    Result result;
    const std::optional<CollectionRecord> record = m_store.findCollection(collectionId);
    if (!record)
        return result;
    // Set before the folder is made, so a caller can tell a missing collection from a failed
    // folder: the latter has found true and topFolder empty.
    result.found = true;
    // The previous export goes with its folder.
    m_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/Kernova_Collection_Export-XXXXXX"));
    if (!m_root->isValid()) {
        logError("Collection export: no private temporary folder could be made: " +
                 m_root->errorString().toStdString());
        m_root.reset();
        return result;
    }
    const QString top = m_root->path() + QLatin1Char('/') + sanitizeCollectionFolderName(QString::fromStdString(record->name));
    std::vector<std::string> done;
    exportCollectionFolder(collectionId, top, result, done);
    if (QFileInfo(top).isDir())
        result.topFolder = top;
    return result;
}

void CollectionExporter::exportCollectionFolder(const std::string& id, const QString& folder, Result& result,
                                                std::vector<std::string>& done)
{
    // Stored parent links may form a loop.
    if (std::find(done.begin(), done.end(), id) != done.end())
        return;
    done.push_back(id);
    const std::optional<CollectionRecord> record = m_store.findCollection(id);
    if (!record)
        return;
    if (!QDir().mkpath(folder)) {
        logWarn("Collection export: could not create " + folder.toStdString());
        return;
    }
    QStringList files;
    if (m_memberFiles) {
        files = m_memberFiles(record->fonts);
    } else {
        for (const std::string& member : record->fonts)
            files << QString::fromStdString(member);
    }
    // Repeated paths are dropped by exact text; two different files with one name are both placed,
    // the second under a number.
    QSet<QString> placed;
    for (const QString& file : files) {
        if (file.isEmpty() || placed.contains(file))
            continue;
        placed.insert(file);
        if (linkOrCopyIntoFolder(file, folder))
            ++result.exportedFileCount;
    }
    for (const CollectionRecord& child : m_store.getCollections()) {
        // A record that names itself as its parent would otherwise be counted as its own
        // sub-collection.
        if (child.parentId != id || child.id == id)
            continue;
        ++result.subCollectionCount;
        exportCollectionFolder(child.id, folder + QLatin1Char('/') + sanitizeCollectionFolderName(QString::fromStdString(child.name)),
                               result, done);
    }
}
