/*
 * Builds the image-provider addresses that describe a picture to draw, packing the request into
 * query parameters. Each builder starts with a prefix, a row or path part and a first parameter,
 * then appends optional ones, mostly only when they carry a value. Caller text goes through one
 * encoder, so it cannot break the query apart, and sizes are rounded to whole pixels by one
 * helper.
 */
#include "render/SpecimenAddress.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace Kernova {

namespace {

// Nearest integer, halves upwards.
int rnd(double x)
{
    // Unlike std::lround, a negative half goes up too: -2.5 gives -2, not -3.
    return static_cast<int>(std::floor(x + 0.5));
}

// A query value: everything but letters, digits and - _ . ! ~ * ' ( )
// percent-encoded.
QString enc(const QString& value)
{
    // Separators inside a value must not split the query: "a&b" becomes "a%26b", and the "#" of a
    // colour becomes "%23".
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "!*'()"));
}

const QString kPrefix = QStringLiteral("image://fontspecimen/");

// Tests whole blocks with both ends included. Marks inside a script's own block, such as Hebrew
// points, are not covered and need the "Marks" category to get their circle.
bool isCombiningMark(char32_t c)
{
    static const std::pair<char32_t, char32_t> ranges[] = {
        {0x300, 0x36F},   {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF},
        {0x2DE0, 0x2DFF}, {0xA66F, 0xA67D}, {0xFE20, 0xFE2F}, {0x1CF00, 0x1CF4F}};
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const auto& r) { return c >= r.first && c <= r.second; });
}

}  // namespace

QString glyphDisplayText(const QString& glyph, const QString& category)
{
    if (glyph.isEmpty())
        return {};
    // Only the first code point decides, and the empty test above guarantees there is one. U+0301
    // becomes U+25CC U+0301, while the dotted circle itself gets no second one.
    const char32_t c = glyph.toUcs4().constFirst();
    const bool mark = category == QLatin1String("Marks") || isCombiningMark(c);
    return mark && c != 0x25CC ? QStringLiteral("\u25cc") + glyph : glyph;
}

// The lists are taken by value, so sorting leaves the caller's order alone. Repeats count: "liga"
// twice does not equal "liga" once.
bool sameFeatureSet(QStringList a, QStringList b)
{
    a.sort();
    b.sort();
    return a == b;
}

QStringList defaultSpecimenFeatures()
{
    return {QStringLiteral("liga"), QStringLiteral("calt")};
}

// A file wins over a Google row, and a row over a family name. Every form already contains a "?",
// so later parameters can simply be joined with "&".
QString previewAddress(const PreviewRequest& r)
{
    const QString h = QString::number(rnd(r.height > 0 ? r.height : 56));
    const QString text = enc(r.text);
    QString url;
    if (!r.filePath.isEmpty()) {
        url = kPrefix + QStringLiteral("path?path=") + enc(r.filePath) + QStringLiteral("&t=") + text
              + QStringLiteral("&h=") + h;
        if (r.row >= 0)
            url += QStringLiteral("&row=") + QString::number(r.row);
        if (!r.familyName.isEmpty())
            url += QStringLiteral("&fam=") + enc(r.familyName);
        if (!r.styleName.isEmpty())
            url += QStringLiteral("&style=") + enc(r.styleName);
    } else if (r.isGoogle) {
        if (r.row >= 0) {
            url = kPrefix + QString::number(r.row) + QStringLiteral("?t=") + text + QStringLiteral("&h=") + h;
        } else if (!r.familyName.isEmpty()) {
            url = kPrefix + QStringLiteral("path?fam=") + enc(r.familyName) + QStringLiteral("&t=") + text
                  + QStringLiteral("&h=") + h;
            if (!r.styleName.isEmpty())
                url += QStringLiteral("&style=") + enc(r.styleName);
        }
    }
    // Returns before the optional parts, which alone would form an address without a prefix.
    if (url.isEmpty())
        return {};
    if (!r.axes.isEmpty())
        url += QStringLiteral("&axes=") + enc(r.axes);
    if (!r.textColor.isEmpty())
        url += QStringLiteral("&color=") + enc(r.textColor);
    if (r.wrapWidth > 0)
        url += QStringLiteral("&w=") + QString::number(r.wrapWidth);
    return url;
}

QString textRasterAddress(const TextRasterRequest& r)
{
    if (r.text.isEmpty())
        return {};
    const double s = r.supersample > 0 ? r.supersample : 1;
    // Dividing by 0.70 undoes the rasteriser's em of 70 % of the height: a 35 px size at
    // supersample 2 asks for height 100, whose em is 70, twice 35. Heights below 12 are raised to
    // 12.
    QString url = kPrefix + QString::number(r.row) + QStringLiteral("?raw=1&t=") + enc(r.text)
                  + QStringLiteral("&h=") + QString::number(std::max(12, rnd(r.pixelSize * (1 / 0.70) * s)));
    if (!r.path.isEmpty())
        url += QStringLiteral("&path=") + enc(r.path);
    if (!r.axes.isEmpty())
        url += QStringLiteral("&axes=") + enc(r.axes);
    if (r.wrapWidth > 0) {
        // The rasteriser has no justified layout: justified text goes as
        // right-aligned (2).
        const int align = std::clamp(r.alignment, 0, 2);
        // The wrap width grows with the supersampling just as the height does, so lines break at
        // about the same words.
        url += QStringLiteral("&w=") + QString::number(rnd(r.wrapWidth * s)) + QStringLiteral("&align=")
               + QString::number(align);
    }
    if (!r.textColor.isEmpty())
        url += QStringLiteral("&color=") + enc(r.textColor);
    if (r.lineHeight > 0.5)
        url += QStringLiteral("&lh=") + QString::number(r.lineHeight, 'f', 2);
    // Tests the rounded value as well, so "track=0" is not sent: 0.2 at supersample 2 rounds to 0
    // and is left out.
    if (r.tracking != 0 && rnd(r.tracking * s) != 0)
        url += QStringLiteral("&track=") + QString::number(rnd(r.tracking * s));
    if (r.italic)
        url += QStringLiteral("&ital=1");
    // An empty list differs from the default set and is sent as an empty value; an absent one
    // sends nothing.
    if (r.features && !sameFeatureSet(*r.features, defaultSpecimenFeatures()))
        url += QStringLiteral("&feat=") + enc(r.features->join(QLatin1Char(',')));
    return url;
}

QString glyphCellAddress(int row, const QString& glyph, const QString& category, int height,
                         const QString& textColor, const QString& path, const QString& axes)
{
    QString url = kPrefix + QString::number(row) + QStringLiteral("?raw=1&context=glyph&t=")
                  + enc(glyphDisplayText(glyph, category)) + QStringLiteral("&h=") + QString::number(height)
                  + QStringLiteral("&color=") + enc(textColor);
    if (!path.isEmpty())
        url += QStringLiteral("&path=") + enc(path);
    if (!axes.isEmpty())
        url += QStringLiteral("&axes=") + enc(axes);
    return url;
}

QString searchCellAddress(int row, const QString& glyph, double cellSize, const QString& path)
{
    // A negative row becomes 0, and the height is one and a half times the cell: 40 gives 60.
    QString url = kPrefix + QString::number(std::max(0, row)) + QStringLiteral("?text=") + enc(glyph)
                  + QStringLiteral("&h=") + QString::number(rnd(cellSize * 1.5))
                  + QStringLiteral("&raw=1&context=glyph&t=");
    if (!path.isEmpty())
        url += QStringLiteral("&path=") + enc(path);
    return url;
}

QString paletteCellAddress(int row, const QString& glyph, const QString& path)
{
    // The glyph goes out as it stands, without a dotted circle for marks, and without a colour, at
    // a fixed height of 36.
    QString url = kPrefix + QString::number(row) + QStringLiteral("?raw=1&context=glyph&t=") + enc(glyph)
                  + QStringLiteral("&h=36");
    if (!path.isEmpty())
        url += QStringLiteral("&path=") + enc(path);
    return url;
}

}  // namespace Kernova
