#include "catalog/details/StyleOrder.h"

#include "fontfile/ByteReader.h"
#include "fontfile/FaceKey.h"
#include "fontfile/SfntTables.h"
#include "fontfile/SfntViews.h"
#include "fontfile/WeightNames.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <tuple>

namespace Kernova {

namespace {

struct Word {
    const char* text;
    int value;
};

constexpr Word kWidths[] = {
    {"ultracondensed", 1}, {"extracondensed", 2}, {"semicondensed", 4}, {"condensed", 3}, {"narrow", 3},
    {"compressed", 2},     {"ultraexpanded", 9},  {"extraexpanded", 8}, {"semiexpanded", 6}, {"expanded", 7},
    {"extended", 7},       {"wide", 7},
};

int firstMatch(const QString& text, const Word* words, std::size_t count, int otherwise)
{
    for (std::size_t i = 0; i < count; ++i)
        if (text.contains(QLatin1String(words[i].text)))
            return words[i].value;
    return otherwise;
}

}  // namespace

StyleRank styleRankOf(const QString& styleName)
{
    QString text = styleName.toLower();
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('-'));
    text.remove(QLatin1Char('_'));
    StyleRank rank;
    rank.weight = Kernova::weightOfStyleName(styleName.toStdString()).value_or(400);
    rank.width = firstMatch(text, kWidths, std::size(kWidths), 5);
    rank.slope = text.contains(QLatin1String("italic")) || text.contains(QLatin1String("oblique"))
                     || text.contains(QLatin1String("slanted"))
                 ? 1
                 : 0;
    return rank;
}

std::optional<StyleRank> styleRankOfFile(const QString& faceKey)
{
    std::string path = faceKey.toStdString();
    uint32_t faceIndex = 0;
    if (faceKey.contains(QLatin1Char('#'))) {
        const FaceKeyParts parts = splitFaceKey(path);
        path = parts.path;
        faceIndex = parts.faceIndex;
    }
    const auto font = openStreamedFontFile(path, faceIndex);
    if (!font)
        return std::nullopt;
    const auto os2Bytes = font->readTable(makeTag("OS/2"));
    const auto os2 = os2Bytes ? Os2Table::from(ByteReader(*os2Bytes), Os2Table::kVersion0Size) : std::nullopt;
    if (!os2 || os2->usWeightClass() < 1 || os2->usWeightClass() > 1000 || os2->usWidthClass() < 1
        || os2->usWidthClass() > 9)
        return std::nullopt;
    StyleRank rank;
    rank.weight = os2->usWeightClass();
    rank.width = os2->usWidthClass();
    constexpr uint16_t kItalic = 1u << 0;
    constexpr uint16_t kOblique = 1u << 9;
    bool sloped = (os2->fsSelection() & (kItalic | kOblique)) != 0;
    if (!sloped) {
        const auto headBytes = font->readTable(makeTag("head"));
        const auto head = headBytes ? HeadTable::from(ByteReader(*headBytes)) : std::nullopt;
        sloped = head && (head->macStyle() & 0x2) != 0;
    }
    rank.slope = sloped ? 1 : 0;
    return rank;
}

namespace {

QList<int> orderOfRanks(const QList<StyleRank>& ranks)
{
    QList<int> order(ranks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const StyleRank& x = ranks.at(a);
        const StyleRank& y = ranks.at(b);
        return std::tie(x.weight, x.width, x.slope) < std::tie(y.weight, y.width, y.slope);
    });
    return order;
}

int regularOfRanks(const QList<StyleRank>& ranks, const QStringList& styleNames)
{
    int best = -1;
    std::tuple<int, int, int, int, qsizetype> bestDistance;
    for (int i = 0; i < ranks.size(); ++i) {
        const StyleRank& r = ranks.at(i);
        // As text engines match weight 400: Medium before Light at the same
        // distance; among equals the plainest name ("Regular" before
        // "08 Regular").
        const auto distance = std::make_tuple(std::abs(r.weight - 400), std::abs(r.width - 5), r.slope,
                                              r.weight < 400 ? 1 : 0, styleNames.at(i).trimmed().size());
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QList<StyleRank> ranksOfNames(const QStringList& styleNames)
{
    QList<StyleRank> ranks;
    for (const QString& name : styleNames)
        ranks.append(styleRankOf(name));
    return ranks;
}

}  // namespace

QList<int> styleDisplayOrder(const QStringList& styleNames)
{
    return orderOfRanks(ranksOfNames(styleNames));
}

int regularStyleIndex(const QStringList& styleNames)
{
    return regularOfRanks(ranksOfNames(styleNames), styleNames);
}

}  // namespace Kernova

namespace Kernova {

namespace {

QStringList styleNamesOf(const QVariantList& styles)
{
    QStringList names;
    for (const QVariant& entry : styles)
        names.append(entry.toMap().value(QStringLiteral("styleName")).toString());
    return names;
}

QList<StyleRank> ranksOf(const QVariantList& styles)
{
    QList<StyleRank> ranks;
    for (const QVariant& value : styles) {
        const QVariantMap entry = value.toMap();
        if (entry.contains(QStringLiteral("weightClass"))) {
            StyleRank r;
            r.weight = entry.value(QStringLiteral("weightClass")).toInt();
            r.width = entry.value(QStringLiteral("widthClass")).toInt();
            r.slope = entry.value(QStringLiteral("slope")).toInt();
            ranks.append(r);
        } else {
            ranks.append(styleRankOf(entry.value(QStringLiteral("styleName")).toString()));
        }
    }
    return ranks;
}

}  // namespace

QVariantList orderDetailStyles(const QVariantList& styles)
{
    QVariantList ordered;
    for (const int index : orderOfRanks(ranksOf(styles))) {
        QVariantMap entry = styles.at(index).toMap();
        entry.insert(QStringLiteral("styleIndex"), index);
        ordered.append(entry);
    }
    return ordered;
}

int initialDetailStyle(const QVariantList& styles)
{
    const QList<StyleRank> ranks = ranksOf(styles);
    const int regular = regularOfRanks(ranks, styleNamesOf(styles));
    return regular < 0 ? 0 : int(orderOfRanks(ranks).indexOf(regular));
}

}  // namespace Kernova
