#pragma once

// How the glyph and details invokables find the font file behind a row, and
// the preview text of the details view. Plain functions over the row's
// fields, so the model's members stay thin.

#include <QString>

#include <cstdint>
#include <functional>

namespace Kernova {

// The fields of a row these rules read.
struct DetailRowFiles {
    QString family;
    QString style;
    QString filePath;  // a local path, or a download address for a Google row
    QString localPath;
    QString remoteUrl;
    bool isGoogle = false;
    QString primaryScript;
};

// resolveLocalFontFile of the Google Fonts cache: (file path, remote URL,
// family, style) -> an existing local file or empty. Never downloads.
using LocalFontResolver = std::function<QString(const QString&, const QString&, const QString&, const QString&)>;

bool isWebAddress(const QString& path);

// The detail-file steps: 1 the custom path, 2 the row's local path, 3 the
// resolver (with the row's family and style when `withNames`), 4 the row's
// file path when it is local. `steps` is a bit set of 1 << step.
enum DetailStep : unsigned { CustomPath = 1u << 1, LocalPath = 1u << 2, Resolver = 1u << 3, RowPath = 1u << 4 };
QString resolveDetailFile(const DetailRowFiles& row, const QString& customPath, unsigned steps, bool withNames,
                          const LocalFontResolver& resolve);

// The file a glyph list is built from: a "file:" URL becomes its local path,
// a web address is never opened, and a row without such a path falls back
// to its own files. Empty when no existing file is found. `row` may be null.
QString resolveGlyphFile(const DetailRowFiles* row, const QString& customPath, const LocalFontResolver& resolve);

// Whether a glyph list is built as an emoji one.
bool glyphEmojiVerdict(const DetailRowFiles* row, const QString& resolvedPath);

// The face of a font file a row stands for: the face a face key names; for
// a plain path to a collection, the first face whose family (and then style)
// names match the row's, else face 0. Always 0 for a single-face file.
uint32_t rowFaceIndex(const QString& path, const QString& family, const QString& style);

// The details view's preview text of a row.
QString detailPreviewText(const QString& family, const QString& primaryScript, const QString& nativeSampleText,
                          bool nativeScriptPreviewEnabled, bool customPreviewTextSet,
                          const QString& catalogPreviewText);

}  // namespace Kernova
