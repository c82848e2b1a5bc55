#pragma once

#include <QSet>
#include <QString>
#include <QVariantList>
#include <functional>

namespace Kernova::Settings {

// The theme library as the views list it, and the files the user chose in
// the export dialog during this run (the only files outside the program's
// own documents a theme may be written to).
class ThemeFiles {
public:
    QVariantList themes() const { return m_themes; }
    // Scans the theme folders again; the number of themes found.
    qsizetype reload();

    // Tests answer the export dialog instead of the user; empty: the dialog.
    void setExportPicker(std::function<QString()> picker) { m_exportPicker = std::move(picker); }
    const std::function<QString()>& exportPicker() const { return m_exportPicker; }
    void rememberChosenExport(const QString& path);
    bool isChosenExport(const QString& path) const;

private:
    QVariantList m_themes;
    QSet<QString> m_chosenExports;  // absolute paths
    std::function<QString()> m_exportPicker;
};

}  // namespace Kernova::Settings
