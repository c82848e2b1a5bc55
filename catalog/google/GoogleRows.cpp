/*
 * Builds catalogue rows from the document's plain entries and afterwards points single styles of
 * those rows at files on disk. Both later routes, a file that just arrived (markDownloadedInLists)
 * and files already installed (useInstalledFiles), end in markGoogleFileDownloaded, which alone
 * rewrites a finished row's paths and downloaded flags. Families are matched by name without
 * regard to letter case, so a position in a list is only a hint. Installed styles are matched more
 * loosely, through styleKey.
 */
#include "catalog/google/GoogleRows.h"

#include "catalog/model/CatalogRowStore.h"

#include <QFileInfo>
#include <QHash>

#include <cstring>

namespace {

QString text(const std::string& value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// The interned copy of a frequent text, so thousands of rows share it.
QString shared(const std::string& value)
{
    return internString(text(value));
}

// A style name as installed and catalogue names are compared.
QString styleKey(const QString& style)
{
    // Works in steps: "Semi-Bold Italic" becomes "semibolditalic", while "Book Italic" goes
    // through "bookitalic" and "regularitalic" to "italic". Both sides of a comparison must pass
    // through here, since the result is a key and not a name to show.
    QString key = style.toLower();
    key.remove(QLatin1Char(' '));
    key.remove(QLatin1Char('-'));
    key.remove(QLatin1Char('_'));
    for (const char* plain : {"roman", "book", "normal"}) {
        if (key.startsWith(QLatin1String(plain))) {
            key = QStringLiteral("regular") + key.mid(qsizetype(std::strlen(plain)));
            break;
        }
    }
    // An empty name, or one of separators only, counts as Regular. The check below spares the bare
    // "regular", which would otherwise be cut down to an empty key.
    if (key.isEmpty())
        return QStringLiteral("regular");
    // "Regular Italic" is the Italic.
    if (key != QLatin1String("regular") && key.startsWith(QLatin1String("regular")))
        key = key.mid(7);
    return key;
}

uint8_t classificationByte(int value)
{
    // Values from 0 to 254 pass unchanged and all others become 255, so -1 and 300 both give 255.
    // A bare cast would wrap instead and turn 256 into 0.
    return value < 0 || value > 254 ? uint8_t(255) : static_cast<uint8_t>(value);
}

}  // namespace

QList<FontItem> googleCatalogRows(const std::vector<Kernova::Google::GoogleFamilyEntry>& entries)
{
    QList<FontItem> rows;
    rows.reserve(static_cast<qsizetype>(entries.size()));
    for (const Kernova::Google::GoogleFamilyEntry& e : entries) {
        FontItem row;
        row.familyId = e.fontId;
        row.family = text(e.family);
        row.subfamily = shared(e.subfamily);
        row.format = shared(e.format);
        row.glyphCount = e.glyphCount;
        row.filePath = text(e.filePath);
        row.localPath = text(e.localPath);
        row.remoteUrl = text(e.remoteUrl);
        row.category = shared(e.category);
        row.classification = classificationByte(e.classification);
        row.isMonospace = e.isMonospace;
        row.isVariable = e.isVariable;
        row.isColor = e.isColor;
        row.isGoogle = true;
        row.isDownloaded = e.isDownloaded;
        row.foundry = shared(e.foundry);
        row.styleCount = e.styleCount;
        row.casing = shared(e.casing);
        row.primaryScript = shared(e.primaryScript);
        row.nativeSampleText = text(e.nativeSampleText);
        // Without a preview text the row keeps the sample text FontItem starts with.
        if (!e.previewText.empty())
            row.sampleText = text(e.previewText);
        for (const std::string& s : e.scripts)
            row.scripts.append(shared(s));
        row.version = text(e.version);
        row.lastModified = text(e.lastModified);
        row.styles.reserve(static_cast<qsizetype>(e.styles.size()));
        for (const Kernova::Google::GoogleStyleEntry& s : e.styles) {
            FontStyleItem style;
            style.styleName = shared(s.styleName);
            style.filePath = text(s.filePath);
            style.remoteUrl = text(s.remoteUrl);
            style.localPath = text(s.localPath);
            style.isDownloaded = s.isDownloaded;
            // From here on the style copies what the family row holds, so these row fields must be
            // filled before this loop runs.
            style.format = row.format;
            style.glyphCount = row.glyphCount;
            style.isVariable = row.isVariable;
            style.isColor = row.isColor;
            style.isGoogle = true;
            style.version = row.version;
            style.casing = row.casing;
            row.styles.append(style);
        }
        rows.append(std::move(row));
    }
    return rows;
}

bool markGoogleFileDownloaded(FontItem& row, const QString& style, const QString& localPath)
{
    // Without this check a style could count as downloaded while having no file.
    if (localPath.isEmpty())
        return false;
    const QString name = style.isEmpty() ? row.subfamily : style;
    bool changed = false;
    for (FontStyleItem& s : row.styles) {
        // The loop goes on after a match, so several styles of the same name all get the file.
        if (s.styleName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        s.filePath = localPath;
        s.localPath = localPath;
        s.isDownloaded = true;
        changed = true;
    }
    if (name.compare(row.subfamily, Qt::CaseInsensitive) == 0) {
        row.filePath = localPath;
        row.localPath = localPath;
        row.isDownloaded = true;
        changed = true;
    }
    // True means that a style or the row matched, even if it already pointed at this very file.
    // useInstalledFiles counts its styles by this result.
    return changed;
}

QList<int> markDownloadedInLists(HeldRows& lists, const QString& family, int row, const QString& localPath,
                                 const QString& style)
{
    QList<int> changed;
    QString name = family;
    if (name.isEmpty() && row >= 0 && row < lists.rows.size())
        name = lists.rows.at(row).family;
    if (!name.isEmpty()) {
        // The held catalogue row, found by its family key.
        const auto it = lists.googleFamilyIndex.constFind(name.toLower());
        // The index entry is used only if it is in range and the row there still has this family
        // name. Otherwise the scan below looks for the first row with that name, and -1 remains if
        // there is none.
        int index = it != lists.googleFamilyIndex.cend() ? it.value() : -1;
        if (index < 0 || index >= lists.googleRows.size()
            || lists.googleRows.at(index).family.compare(name, Qt::CaseInsensitive) != 0) {
            index = -1;
            for (int i = 0; i < lists.googleRows.size() && index < 0; ++i) {
                if (lists.googleRows.at(i).family.compare(name, Qt::CaseInsensitive) == 0)
                    index = i;
            }
        }
        if (index >= 0)
            markGoogleFileDownloaded(lists.googleRows[index], style, localPath);
        // A local family of the same name keeps its own files.
        for (int i = 0; i < lists.rows.size(); ++i) {
            if (lists.rows.at(i).isGoogle && lists.rows.at(i).family.compare(name, Qt::CaseInsensitive) == 0)
                changed.append(i);
        }
    }
    // Reached with an empty list when no shown Google row has the name. The row given by the
    // caller then stands in, provided it exists and is a Google row.
    if (changed.isEmpty() && row >= 0 && row < lists.rows.size() && lists.rows.at(row).isGoogle)
        changed.append(row);
    const QString changedFamily = name.isEmpty() && !changed.isEmpty() ? lists.rows.at(changed.first()).family : name;
    // The edits to the shown rows and to both lists below lie between this call and
    // reattachHeldLists, which needs the value returned here. An early return in between would
    // skip the second call.
    const HeldRows::SharedLists shared = lists.detachHeldLists();
    for (int i : changed)
        markGoogleFileDownloaded(lists.rows[i], style, localPath);
    // The lists the view is rebuilt from hold the family in their own order.
    for (QList<FontItem>* list : {&lists.allRows, &lists.cachedLibraryRows}) {
        for (int i = 0; i < list->size(); ++i) {
            // Reading through at() leaves an implicitly shared QList alone, whereas the non-const
            // operator[] detaches it, so that is used only for a row about to be written.
            if (list->at(i).isGoogle && list->at(i).family.compare(changedFamily, Qt::CaseInsensitive) == 0)
                markGoogleFileDownloaded((*list)[i], style, localPath);
        }
    }
    lists.reattachHeldLists(shared);
    return changed;
}

int useInstalledFiles(QList<FontItem>& googleRows, const std::vector<Kernova::DbFontRecord>& installed)
{
    // Family (lower case) -> style key -> installed file.
    QHash<QString, QHash<QString, QString>> files;
    for (const Kernova::DbFontRecord& r : installed) {
        const QString path = text(r.filePath);
        // The disk is asked last, only for records that passed the cheaper tests on the flag and
        // the path.
        if (r.isGoogle || path.isEmpty() || path.startsWith(QLatin1String("http://"))
            || path.startsWith(QLatin1String("https://")) || !QFileInfo(path).isFile())
            continue;
        QHash<QString, QString>& styles = files[text(r.familyName).toLower()];
        const QString key = styleKey(text(r.styleName));
        // The first record wins when several share a key, as "Regular" and "Book" of one family
        // do. A plain insert would let the last one replace it.
        if (!styles.contains(key))
            styles.insert(key, path);
    }
    int given = 0;
    if (files.isEmpty())
        return given;
    for (FontItem& row : googleRows) {
        const auto family = files.constFind(row.family.toLower());
        if (family == files.cend())
            continue;
        // The row's own style first, as its card draws it.
        const QString own = row.subfamily;
        // The own style is listed even if row.styles lacks it, and the loop below leaves it out so
        // that it is not counted twice. With own style Regular and styles Regular and Bold, the
        // names are Regular and Bold.
        QStringList names{own};
        for (const FontStyleItem& s : row.styles) {
            if (s.styleName.compare(own, Qt::CaseInsensitive) != 0)
                names.append(s.styleName);
        }
        for (const QString& name : names) {
            const auto file = family->constFind(styleKey(name));
            // The file is found by key but marked under the catalogue's own name, because
            // markGoogleFileDownloaded compares whole names. An installed "Book" can thus serve a
            // catalogue "Regular".
            if (file != family->cend() && markGoogleFileDownloaded(row, name, *file))
                ++given;
        }
    }
    return given;
}
