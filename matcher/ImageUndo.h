#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstddef>
#include <vector>

// The pixels an edit of the working image is about to change, kept so that
// undo can put them back exactly. A stroke keeps only the square tiles its
// path passes over; an edit of the whole image (a rotation) keeps the image,
// which is shared with the working image until that changes.
class ImageUndo {
public:
    static constexpr int kTile = 64;

    // The edit changes no pixel (a letter edit).
    static ImageUndo unchanged() { return ImageUndo(); }
    // The edit may change every pixel, or the image's size.
    static ImageUndo whole(const QImage& image);
    // The edit changes only pixels within `reach` of the path through
    // `points` (a single point for a dot).
    static ImageUndo along(const QImage& image, const std::vector<QPoint>& points, int reach);

    // The same record taken of `current`: what the other stack keeps when
    // this one is undone or redone.
    ImageUndo counterpart(const QImage& current) const;
    // The image as it was before the edit, given `current`, kept whole:
    // for a history that outlives the image it was taken of.
    ImageUndo asWhole(const QImage& current) const;
    // Puts the kept pixels back into `image`; true when a pixel changed.
    bool restore(QImage& image) const;
    // Bytes of pixels this record holds on its own (a whole image still
    // shared with the working image counts too).
    std::size_t bytes() const;
    bool isUnchanged() const { return m_kind == Kind::Unchanged; }

private:
    enum class Kind { Unchanged, Whole, Tiles };
    struct Tile {
        QPoint origin;
        QImage pixels;
    };
    static ImageUndo tilesAt(const QImage& image, const std::vector<QPoint>& origins);

    Kind m_kind = Kind::Unchanged;
    QImage m_whole;
    QSize m_size;  // the image the tiles belong to
    std::vector<Tile> m_tiles;
};
