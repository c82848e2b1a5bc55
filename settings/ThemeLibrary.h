#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// The theme library: JSON theme files in the program's themes folder, the
// "../themes" folder beside it and the user's own "Themes" folder. Only the
// user's folder is ever written: the program's folders may be read-only and
// hold the shipped themes. GUI thread; the files are small.
namespace Kernova::Settings {

// A theme file larger than this is refused before it is parsed.
inline constexpr qint64 kThemeFileLimit = 1024 * 1024;
// Longest file base (without ".json") a saved or imported theme gets.
inline constexpr int kThemeFileBaseLimit = 100;

struct ThemeFolders {
    QString program;  // the themes folder beside the program (cleaned)
    QString sibling;  // "../themes" relative to the program's folder (cleaned)
    QString user;     // the per-user "Themes" folder
};

// The three folders for the running program. `program` is the first of
// "<app>/themes" and "<app>/../themes" that exists, else "<app>/themes".
ThemeFolders themeFolders();

// The base names of the themes shipped with the program.
const QStringList& builtInThemeIds();

// Whether `name` (trimmed, any case) is the display name of a shipped theme.
bool isReservedThemeName(const QString& name);

// A theme document from untrusted bytes: at most kThemeFileLimit bytes,
// strict UTF-8, a JSON object whose "colors" is an object with "canvas",
// "surface", "text" and "accent" colour texts, and "border" and "textMuted"
// colour texts when present. Anything else gives nothing.
std::optional<QJsonObject> parseThemeDocument(const QByteArray& bytes);

// The file base for a theme name: characters other than ASCII letters,
// digits, "_", "-" and spaces become "_", the result is trimmed and cut to
// kThemeFileBaseLimit characters; `fallback` when nothing is left.
QString themeFileBase(const QString& name, const QString& fallback);

// The entries of `availableThemes`: every listed file of the three folders
// (the program's, then the sibling when it is another folder, then the
// user's), each folder in file-name order; of names equal after trimming and
// ignoring case the first wins.
QVariantList scanThemeLibrary(const ThemeFolders& folders);

// Whether the canvas colour text is dark (0.299 R + 0.587 G + 0.114 B below
// one half); an unparsable colour counts as light.
bool isDarkCanvas(const QString& canvas);

// Writes `document` (four-space indentation, keys in order) as
// "<folder>/<base>.json", creating the folder; replaces a file of that name
// whole. The written path, or an empty text with the reason in `error`.
QString writeThemeFile(const QString& folder, const QString& base, const QJsonObject& document, QString* error);

// Whether `path` may be deleted as a user theme: a regular file (not a link)
// named "*.json" directly inside the user's folder. Shipped themes and any
// other file are refused.
bool isDeletableThemeFile(const QString& path, const ThemeFolders& folders);

}  // namespace Kernova::Settings
