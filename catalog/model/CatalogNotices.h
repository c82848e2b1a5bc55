#pragma once

#include <QString>

namespace Kernova {

// The catalogue's notices that count fonts and files. Each count reads with
// its noun through the one plural rule (platform/Wording.h): "1 font",
// "2 fonts", "0 fonts".

// The end of a first start's indexing and warm-up.
QString syncedFontsText(int fonts);

// A watched folder's files changed: `added` and `removed` fonts; a single
// font is named (`firstName`).
QString folderChangeText(int added, int removed, const QString& firstName);

// Fonts moved to the Trash: `trashed` files, `failed` left in place; one
// collection file of `collectionFonts` fonts (`collectionFile`), or
// `collectionFiles` of them.
QString trashedFontsText(int trashed, int failed, int collectionFiles, const QString& collectionFile,
                         int collectionFonts);

// Fonts unpacked from archives, or copied, into the folder named `folder`.
QString extractedFontsText(int fonts, const QString& folder);
QString importedFontsText(int fonts, const QString& folder);

// Classification of the catalogue's fonts: started over `total`, `current`
// of `total` done, finished after `analysed`.
QString classificationStartedText(int total);
QString classificationProgressText(int current, int total);
QString classificationFinishedText(int analysed);

}  // namespace Kernova
