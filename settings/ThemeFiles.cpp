/*
 * Holds the theme list from the latest scan and compares export paths in absolute form, so
 * relative and absolute spellings of a path can match.
 */
#include "settings/ThemeFiles.h"

#include "settings/ThemeLibrary.h"

#include <QFileInfo>

namespace Kernova::Settings {

qsizetype ThemeFiles::reload()
{
    m_themes = scanThemeLibrary(themeFolders());
    return m_themes.size();
}

void ThemeFiles::rememberChosenExport(const QString& path)
{
    m_chosenExports.insert(QFileInfo(path).absoluteFilePath());
}

bool ThemeFiles::isChosenExport(const QString& path) const
{
    return m_chosenExports.contains(QFileInfo(path).absoluteFilePath());
}

}  // namespace Kernova::Settings
