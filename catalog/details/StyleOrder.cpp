#include "catalog/details/StyleOrder.h"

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

QList<int> styleDisplayOrder(const QStringList& styleNames)
{
    QList<int> order(styleNames.size());
    std::iota(order.begin(), order.end(), 0);
    QList<StyleRank> ranks;
    for (const QString& name : styleNames)
        ranks.append(styleRankOf(name));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const StyleRank& x = ranks.at(a);
        const StyleRank& y = ranks.at(b);
        return std::tie(x.weight, x.width, x.slope) < std::tie(y.weight, y.width, y.slope);
    });
    return order;
}

int regularStyleIndex(const QStringList& styleNames)
{
    int best = -1;
    std::tuple<int, int, int, int, qsizetype> bestDistance;
    for (int i = 0; i < styleNames.size(); ++i) {
        const StyleRank r = styleRankOf(styleNames.at(i));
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

}  // namespace

QVariantList orderDetailStyles(const QVariantList& styles)
{
    QVariantList ordered;
    for (const int index : styleDisplayOrder(styleNamesOf(styles))) {
        QVariantMap entry = styles.at(index).toMap();
        entry.insert(QStringLiteral("styleIndex"), index);
        ordered.append(entry);
    }
    return ordered;
}

int initialDetailStyle(const QVariantList& styles)
{
    const QStringList names = styleNamesOf(styles);
    const int regular = regularStyleIndex(names);
    return regular < 0 ? 0 : int(styleDisplayOrder(names).indexOf(regular));
}

}  // namespace Kernova
