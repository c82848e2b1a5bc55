#pragma once

// The layout rasteriser: lays a specimen out as a text layout engine would
// (em = 70 % of the height, word wrapping, alignment, line spacing, tracking,
// ink overhangs, no font fallback: a missing character shows the font's own
// .notdef) and draws it with FreeType and HarfBuzz, colour glyphs in their
// own colours. What a font file declares is kept in a 150-entry cache keyed
// by path and modification time; FreeType faces (reading their files on
// demand) and HarfBuzz fonts are per thread, so drawing takes no
// process-wide lock.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

namespace Kernova {

// A path or file URL as a clean native path. Percent escapes are decoded only
// in file URLs: a plain path keeps a "%41" as it stands.
QString normalizeFontFilePath(const QString& path);

class LayoutRasterizer {
public:
    struct FontData {
        QString family;
        int weight = 400;
        int style = 0;    // 0 normal, 1 oblique, 2 italic
        int stretch = 5;  // 5 normal
        bool isColor = false;
    };

    struct RenderResult {
        QImage image;
        QSize size;
        bool isColor = false;
        bool usedLayout = false;  // the layout rasteriser produced the image
        bool failed = true;
    };

    static constexpr int kCacheCapacity = 150;

    LayoutRasterizer() = default;
    LayoutRasterizer(const LayoutRasterizer&) = delete;
    LayoutRasterizer& operator=(const LayoutRasterizer&) = delete;

    // Loads the file (at least 1024 bytes) into the cache or finds it there.
    bool getOrCreateFontData(const QString& path, FontData& out);
    bool isColorFont(const QString& path);
    void clearCache();
    int cachedFontCount() const;

    RenderResult render(const QString& fontPath, const QString& text, int pixelHeight, int wrapWidth, int align,
                        const QColor& colour, float lineHeight, int tracking, bool italic, const QColor& background,
                        bool glyphMode);

private:
    mutable QMutex m_cacheMutex;
    QHash<QString, FontData> m_cache;
    QStringList m_order;  // least recently used first
};

}  // namespace Kernova
