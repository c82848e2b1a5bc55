#pragma once

#include <QString>

namespace Kernova {

// The file of fontconfig's best match for "sans-serif", looked up once per
// process; empty when fontconfig has none. Characters a specimen font lacks
// (common punctuation) are borrowed from it.
QString fallbackFontFile();

}  // namespace Kernova
