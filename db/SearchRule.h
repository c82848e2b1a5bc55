#pragma once

#include <string>
#include <string_view>

namespace Kernova {

// The catalogue's one search rule, kept alike by the database's search and
// by the in-memory filter of the views. A search text is split at white
// space into words; a font answers when each word is found in one of its
// fields:
//  - in its family, style or PostScript name, its class's name, the name of
//    a tag on its file or of a collection that lists it, anywhere, without
//    regard to case;
//  - in its designer or foundry only as a whole word, so that "mono" finds
//    monospaced families and not every font Monotype made.
// A family found through its names ranks before one found only through its
// class, tags, collections or makers.
//
// Texts here are folded by the caller (foldAscii for the database, Unicode
// case folding in memory); the functions only compare.

// Whether `word` occurs in `text` with no letter or digit touching it on
// either side. Bytes of multi-byte UTF-8 characters count as letters, so a
// word never ends inside "é". An empty word is never found.
bool holdsWholeWord(std::string_view text, std::string_view word);

// The name of a class 0..8 as the catalogue shows it ("Serif" …
// "Dingbats & Ornaments"); empty for anything else (-1: not classified).
std::string_view classificationName(int classification);

}  // namespace Kernova
