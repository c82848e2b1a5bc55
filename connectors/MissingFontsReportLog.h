#pragma once

#include "connectors/MissingFontsOutcome.h"

#include <QDateTime>
#include <QString>

// The resolve report of one missing-font resolution and the append-only log
// it goes to. Names in the report come from plug-ins: their control
// characters are escaped, so every entry keeps the block's own lines.
namespace Kernova::Connectors {

QString missingFontsReportText(const MissingFontsOutcome& outcome, const QDateTime& when);

// $XDG_DATA_HOME/Kernova/missing_fonts_report.log (~/.local/share when unset).
QString missingFontsLogPath();

// Appends the text with one O_APPEND write, creating the folder and the file
// (private to the user) when missing; false with the reason in `error`.
bool appendToMissingFontsLog(const QString& path, const QString& text, QString* error);

}  // namespace Kernova::Connectors
