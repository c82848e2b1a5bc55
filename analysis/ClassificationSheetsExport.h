#pragma once

#include <iosfwd>
#include <string>

namespace Kernova {

// The training tools' side of the classification sheet: for each font file
// listed in `listFile` (one UTF-8 path a line; blank lines skipped) renders
// the sheet exactly as a classification pass does, writes it as
// `<n>.pgm` (binary PGM, 224 × 224, n counting listed fonts from 1) into
// `outFolder` (created when missing), and appends one JSON line per font to
// `sheets.jsonl` there: its path, its "family" (as FreeType names face 0),
// the decision the rules reach without a network ("rulesClass",
// "rulesConfidence", "rulesSource"), "rendered", "hasLatinLetters",
// "monospaceByAdvance" and the file's style properties. No display is used.
// Returns 0 when the list was read and everything written, 2 otherwise
// (with a line on `err`).
int exportClassificationSheets(const std::string& listFile, const std::string& outFolder, std::ostream& err);

}  // namespace Kernova
