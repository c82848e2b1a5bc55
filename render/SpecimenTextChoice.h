#pragma once

// The text a font's specimen shows. A text the font's character map holds
// whole is drawn as it is; otherwise the font shows a sample written in the
// script it covers most (a sample text of the parser's table, else letters
// of that script from the font itself, else any characters the font maps to
// glyphs, such as an icon font's private-use ones), so that no card of a font
// without Latin letters is a row of missing-glyph boxes.

#include <QString>

#include <optional>

namespace Kernova {

// `text`, or the font's own sample when the font lacks a character of it.
// Reads the font's character map (once per file and text; later calls are
// answered from memory). An unreadable file keeps the text.
QString coveredSpecimenText(const QString& fontPath, const QString& text);

// The answer coveredSpecimenText gave before for this file and text, if it
// is remembered; reads no file.
std::optional<QString> rememberedSpecimenText(const QString& fontPath, const QString& text);

}  // namespace Kernova
