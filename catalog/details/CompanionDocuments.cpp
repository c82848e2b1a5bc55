/*
 * Gathers the text documents lying near a font file and turns each into a map ready for display.
 * folderCompanionDocuments runs the search: the font's own folder, then subfolders with known
 * names, then the parent folder if those gave nothing. The searches share one set of seen paths
 * and one output list, so a document reached twice is listed once. The type derived from a file's
 * name decides both its title and its place in the final order.
 */
#include "catalog/details/CompanionDocuments.h"

#include "catalog/model/FaceFiles.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QVariantMap>

#include <algorithm>

namespace Kernova {

namespace {

// A file above this size is left out altogether, while kMaxReadBytes only shortens what is read of
// the others: a 200000-byte file is listed with its full size and its first 50000 bytes as
// content.
constexpr qint64 kMaxDocumentSize = 512000;
constexpr qint64 kMaxReadBytes = 50000;

// The rank is both the sort key and the switch value in titleOf, so a new type must be added in
// both places. Unknown types share rank 4 with "general".
int rankOf(const QString& type)
{
    if (type == QLatin1String("license"))
        return 1;
    if (type == QLatin1String("readme"))
        return 2;
    if (type == QLatin1String("info"))
        return 3;
    return 4;
}

QString titleOf(const QString& type)
{
    switch (rankOf(type)) {
    case 1: return QStringLiteral("License Agreement");
    case 2: return QStringLiteral("Read Me Documentation");
    case 3: return QStringLiteral("Font Information");
    default: return QStringLiteral("Companion Document");
    }
}

// Looks at the files directly in the folder and not below it, and appends to what earlier calls
// left in seen and out.
void searchFolder(const QString& folder, QSet<QString>& seen, QVariantList& out)
{
    const QDir dir(folder);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.txt"), QStringLiteral("*.md"), QStringLiteral("*.rtf")},
                          QDir::Files | QDir::Readable | QDir::NoDotAndDotDot | QDir::Hidden,
                          QDir::Name);
    for (const QFileInfo& info : files) {
        // Name filters match without regard to case; hidden files are listed
        // only to be skipped by the rule below.
        const QString lower = info.fileName().toLower();
        if (!lower.endsWith(QLatin1String(".txt")) && !lower.endsWith(QLatin1String(".md"))
            && !lower.endsWith(QLatin1String(".rtf")))
            continue;
        // The canonical path resolves symbolic links, so a link and its target count as one
        // document. It is empty when the file does not exist, as with a dangling link, and the
        // absolute path then serves as key.
        QString key = info.canonicalFilePath();
        if (key.isEmpty())
            key = info.absoluteFilePath();
        if (seen.contains(key))
            continue;
        // The second test covers the whole path, so nothing inside a __MACOSX folder is listed,
        // however deep it lies.
        if (info.fileName().startsWith(QLatin1Char('.')) || info.absoluteFilePath().contains(QLatin1String("__MACOSX")))
            continue;
        if (info.size() > kMaxDocumentSize)
            continue;
        seen.insert(key);
        // The type test is case-sensitive and needs the lower-cased name; "OFL.txt" as written
        // would come out as "general".
        const QString type = companionDocumentType(lower);
        out.append(QVariantMap{{QStringLiteral("fileName"), info.fileName()},
                               {QStringLiteral("filePath"), info.absoluteFilePath()},
                               {QStringLiteral("fileSize"), qint64(info.size())},
                               {QStringLiteral("fileSizeFormatted"), companionSizeText(info.size())},
                               {QStringLiteral("type"), type},
                               {QStringLiteral("title"), titleOf(type)},
                               {QStringLiteral("content"), readCompanionText(info.absoluteFilePath())}});
    }
}

}  // namespace

QString companionDocumentType(const QString& name)
{
    const auto any = [&name](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(), [&name](const char* w) { return name.contains(QLatin1String(w)); });
    };
    // The order of the groups settles names that fit several: "license-info.txt" contains both
    // "license" and "info" and counts as a license.
    if (any({"license", "licence", "ofl", "eula", "terms", "copyright"}))
        return QStringLiteral("license");
    if (any({"readme", "read me", "read_me", "read this", "read first"}))
        return QStringLiteral("readme");
    if (any({"info", "about", "guide", "help"}))
        return QStringLiteral("info");
    return QStringLiteral("general");
}

QString companionSizeText(qint64 bytes)
{
    if (bytes <= 1023)
        return QStringLiteral("%1 B").arg(bytes);
    // Adding half a unit before the integer division does the rounding: 1535 bytes give 2047 /
    // 1024 = 1 KB, 1536 give 2048 / 1024 = 2 KB.
    return QStringLiteral("%1 KB").arg((bytes + 512) / 1024);
}

QString readCompanionText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QByteArray bytes = file.read(kMaxReadBytes);
    // A character cut by the read limit is incomplete, not invalid: a cut
    // text is decoded keeping that state and the part is left out. A whole
    // file must end on a complete character.
    const bool cut = !file.atEnd();
    QStringDecoder utf8(QStringDecoder::Utf8, cut ? QStringDecoder::Flag::Default : QStringDecoder::Flag::Stateless);
    // The decoder call only prepares the work; the conversion to QString runs it, so hasError()
    // has a meaning only after this line.
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // A single invalid sequence sends the whole text here. Latin-1 has a character for each byte
    // value, so this step cannot fail.
    return QString::fromLatin1(bytes);
}

QVariantList folderCompanionDocuments(const QString& fontKey,
                                      const std::function<bool(const QString&)>& isSystemFontPath)
{
    QVariantList out;
    const QString fontPath = faceFilePath(fontKey);
    // An empty isSystemFontPath is allowed and rules nothing out; it is tested first because
    // calling an empty std::function throws.
    if (fontPath.isEmpty() || !QFileInfo::exists(fontPath) || (isSystemFontPath && isSystemFontPath(fontPath)))
        return out;
    const QFileInfo font(fontPath);
    const QDir folder = font.absoluteDir();
    if (!folder.exists())
        return out;
    QSet<QString> seen;
    searchFolder(folder.absolutePath(), seen, out);
    for (const char* name : {"license", "licenses", "licence", "licences", "eula", "doc", "docs", "documents", "help", "info"}) {
        // Case-sensitive file systems: the folder is found under any letter case.
        const QStringList matches = folder.entryList({QString::fromLatin1(name)}, QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& m : matches)
            if (m.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                searchFolder(folder.absoluteFilePath(m), seen, out);
    }
    // The parent folder is a last resort, since it may hold documents of unrelated fonts. The file
    // system root is left out: for a font in /fonts the search ends without looking in /.
    if (out.isEmpty()) {
        QDir parent = folder;
        if (parent.cdUp() && !parent.isRoot() && parent.absolutePath() != folder.absolutePath())
            searchFolder(parent.absolutePath(), seen, out);
    }
    // A stable sort keeps the search order within a rank: the font's own folder before the
    // subfolders, and by name inside each folder.
    std::stable_sort(out.begin(), out.end(), [](const QVariant& a, const QVariant& b) {
        return rankOf(a.toMap().value(QStringLiteral("type")).toString())
             < rankOf(b.toMap().value(QStringLiteral("type")).toString());
    });
    return out;
}

}  // namespace Kernova
