/*
 * Finds, checks, lists and writes JSON theme files. scanThemeLibrary() goes through the folders
 * from themeFolders(); for each one scanFolder() reads the files within a size limit, has
 * parseThemeDocument() check them and turns each accepted theme into a map. One set of seen names
 * runs through all the folders, so their order decides which of two equal names is listed. Writing
 * a file does not touch a list made earlier, so a new scan is needed to show it.
 */
#include "settings/ThemeLibrary.h"

#include "platform/DataPaths.h"
#include "settings/SettingsFiles.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <QVariantMap>

namespace Kernova::Settings {
namespace {

// Takes whatever QColor parses, such as "#1e1e2e" or "red"; an absent value is not a string and
// fails.
bool isColorText(const QJsonValue& v)
{
    return v.isString() && !v.toString().trimmed().isEmpty() && QColor(v.toString()).isValid();
}

// Resolves links and "..", so two spellings of one folder compare equal; a folder that does not
// exist gives an empty text.
QString canonicalOrEmpty(const QString& dir)
{
    return dir.isEmpty() ? QString() : QFileInfo(dir).canonicalFilePath();
}

// Whether `dir` exists and is not the same folder as any of `earlier`.
bool isFurtherFolder(const QString& dir, const QStringList& earlier)
{
    const QString canonical = canonicalOrEmpty(dir);
    if (canonical.isEmpty())
        return false;
    for (const QString& e : earlier) {
        // An earlier folder that does not exist gives an empty text here and so never matches.
        if (canonicalOrEmpty(e) == canonical)
            return false;
    }
    return true;
}

void scanFolder(const QString& folder, bool shipped, QVariantList& out, QSet<QString>& seen)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    // Name order, upper case before lower case.
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& info : files) {
        // Links are followed here, so a linked theme is listed although isDeletableThemeFile()
        // refuses it.
        const SettingsFileRead read = readSettingsFile(info.filePath(), kThemeFileLimit);
        if (read.status != SettingsFileRead::Status::Read)
            continue;
        const std::optional<QJsonObject> doc = parseThemeDocument(read.bytes);
        if (!doc)
            continue;
        // Cut at the first dot, not the last: "my.theme.json" gives "my".
        const QString base = info.fileName().section(QLatin1Char('.'), 0, 0);
        QString name = doc->value(QLatin1String("name")).toString().trimmed();
        if (name.isEmpty())
            name = base;
        const QString key = name.toLower();
        if (seen.contains(key))
            continue;
        // Marked only after the document parsed, so a broken file does not hide a later theme of
        // the same name.
        seen.insert(key);
        // A missing "isBuiltIn" counts as true, but the flag can only take the status away: a file
        // in the user's folder that says true is still not built in.
        const bool builtIn = shipped && builtInThemeIds().contains(base)
            && doc->value(QLatin1String("isBuiltIn")).toBool(true);
        const QJsonObject colors = doc->value(QLatin1String("colors")).toObject();
        const QString canvas = colors.value(QLatin1String("canvas")).toString();
        QVariantMap entry;
        entry.insert(QStringLiteral("name"), name);
        entry.insert(QStringLiteral("author"), doc->value(QLatin1String("author")).toString());
        entry.insert(QStringLiteral("isBuiltIn"), builtIn);
        entry.insert(QStringLiteral("isDark"), isDarkCanvas(canvas));
        entry.insert(QStringLiteral("filePath"), QDir::toNativeSeparators(info.absoluteFilePath()));
        entry.insert(QStringLiteral("fileName"), info.fileName());
        entry.insert(QStringLiteral("canvas"), canvas);
        entry.insert(QStringLiteral("surface"), colors.value(QLatin1String("surface")).toString());
        // "border" and "textMuted" are optional in a document; when absent, their entries are
        // empty texts.
        entry.insert(QStringLiteral("border"), colors.value(QLatin1String("border")).toString());
        entry.insert(QStringLiteral("text"), colors.value(QLatin1String("text")).toString());
        entry.insert(QStringLiteral("muted"), colors.value(QLatin1String("textMuted")).toString());
        entry.insert(QStringLiteral("accent"), colors.value(QLatin1String("accent")).toString());
        entry.insert(QStringLiteral("jsonString"), QString::fromUtf8(read.bytes));
        out.append(entry);
    }
}

}  // namespace

ThemeFolders themeFolders()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString beside = QDir::cleanPath(appDir + QStringLiteral("/themes"));
    const QString above = QDir::cleanPath(appDir + QStringLiteral("/../themes"));
    ThemeFolders f;
    f.program = QDir(beside).exists() ? beside : (QDir(above).exists() ? above : beside);
    // When only the upper folder exists, `program` and `sibling` are the same path, and
    // scanThemeLibrary() scans it once.
    f.sibling = above;
    f.user = QString::fromStdString((Kernova::Platform::applicationDataDirectory() / "Themes").string());
    return f;
}

const QStringList& builtInThemeIds()
{
    // File bases with underscores; isReservedThemeName() lists the same themes by display name, so
    // a new shipped theme needs an entry in both.
    static const QStringList ids{QStringLiteral("cyberpunk"),        QStringLiteral("dark_graphite"),
                                 QStringLiteral("light_minimalist"), QStringLiteral("nord_frost"),
                                 QStringLiteral("pinky"),            QStringLiteral("tokyo_night")};
    return ids;
}

bool isReservedThemeName(const QString& name)
{
    static const QStringList reserved{QStringLiteral("cyberpunk"),        QStringLiteral("dark graphite"),
                                      QStringLiteral("light minimalist"), QStringLiteral("nord frost"),
                                      QStringLiteral("pinky"),            QStringLiteral("tokyo night")};
    return reserved.contains(name.trimmed().toLower());
}

std::optional<QJsonObject> parseThemeDocument(const QByteArray& bytes)
{
    // The size is checked here too because the bytes need not come from a bounded file read:
    // ThemeChoice passes text from the settings store.
    if (bytes.size() > kThemeFileLimit || !isValidUtf8(bytes))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonValue colorsValue = root.value(QLatin1String("colors"));
    if (!colorsValue.isObject())
        return std::nullopt;
    const QJsonObject colors = colorsValue.toObject();
    for (const char* key : {"canvas", "surface", "text", "accent"}) {
        if (!isColorText(colors.value(QLatin1String(key))))
            return std::nullopt;
    }
    for (const char* key : {"border", "textMuted"}) {
        if (colors.contains(QLatin1String(key)) && !isColorText(colors.value(QLatin1String(key))))
            return std::nullopt;
    }
    // A missing name is accepted, since scanFolder() then uses the file's base name.
    if (root.contains(QLatin1String("name")) && !root.value(QLatin1String("name")).isString())
        return std::nullopt;
    return root;
}

QString themeFileBase(const QString& name, const QString& fallback)
{
    QString base;
    base.reserve(name.size());
    // Works on UTF-16 units: "a/b" becomes "a_b", and an emoji outside the basic plane becomes two
    // underscores.
    for (const QChar ch : name) {
        const char16_t u = ch.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
            || u == '-' || u == ' ';
        base += keep ? ch : QLatin1Char('_');
    }
    // The second trim removes a space the cut may leave at the end: 99 letters, a space and more
    // text give 99 characters.
    base = base.trimmed().left(kThemeFileBaseLimit).trimmed();
    return base.isEmpty() ? fallback : base;
}

QVariantList scanThemeLibrary(const ThemeFolders& folders)
{
    QVariantList out;
    QSet<QString> seen;
    scanFolder(folders.program, true, out, seen);
    if (isFurtherFolder(folders.sibling, {folders.program}))
        scanFolder(folders.sibling, true, out, seen);
    if (isFurtherFolder(folders.user, {folders.program, folders.sibling}))
        scanFolder(folders.user, false, out, seen);
    return out;
}

bool isDarkCanvas(const QString& canvas)
{
    const QColor c(canvas);
    // An invalid QColor has zero components and would otherwise pass for black.
    if (!c.isValid())
        return false;
    // Components run from 0 to 1: "#808080" gives about 0.502 and is light, "#7f7f7f" about 0.498
    // and is dark.
    return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF() < 0.5;
}

QString writeThemeFile(const QString& folder, const QString& base, const QJsonObject& document, QString* error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create the folder ") + folder;
        return {};
    }
    // `base` goes into the path as given, so it must hold no "/"; themeFileBase() replaces those
    // in a name.
    const QString path = QDir(folder).filePath(base + QStringLiteral(".json"));
    // A link would be followed by the save: only plain files are replaced.
    const QFileInfo existing(path);
    // exists() follows links and is false for a dangling one, so links are tested separately.
    if (existing.isSymLink() || (existing.exists() && !existing.isFile())) {
        if (error)
            *error = path + QStringLiteral(" is not a plain file");
        return {};
    }
    // QSaveFile writes a temporary file and commit() puts it in place, so a failure before that
    // leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    // A failed write makes commit() fail as well, so the check there covers both.
    file.write(QJsonDocument(document).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return path;
}

bool isDeletableThemeFile(const QString& path, const ThemeFolders& folders)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isSymLink() || !info.isFile())
        return false;
    if (!info.fileName().endsWith(QLatin1String(".json")))
        return false;
    const QString userCanonical = canonicalOrEmpty(folders.user);
    // The file's parent must be the user's folder itself: "Themes/a.json" passes,
    // "Themes/old/a.json" does not.
    return !userCanonical.isEmpty() && QFileInfo(info.absolutePath()).canonicalFilePath() == userCanonical;
}

}  // namespace Kernova::Settings
