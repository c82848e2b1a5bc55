#include "catalog/details/FontFeatures.h"

#include "fontfile/OpenTypeCatalog.h"
#include "fontfile/SfntTables.h"
#include "platform/Logger.h"

#include <QHash>
#include <QVariantMap>

#include <algorithm>
#include <set>

namespace Kernova {

QString featureSampleGlyph(const QString& tag)
{
    static const QHash<QString, QString> glyphs = {
        {QStringLiteral("kern"), QStringLiteral("AV")},
        {QStringLiteral("liga"), QStringLiteral("fi")},
        {QStringLiteral("dlig"), QStringLiteral("ct")},
        {QStringLiteral("hlig"), QStringLiteral("st")},
        {QStringLiteral("calt"), QStringLiteral("ag")},
        {QStringLiteral("swsh"), QStringLiteral("Q~")},
        {QStringLiteral("cswh"), QStringLiteral("W~")},
        {QStringLiteral("salt"), QString::fromUtf8("a\u2022")},
        {QStringLiteral("titl"), QStringLiteral("TI")},
        {QStringLiteral("smcp"), QStringLiteral("Aa")},
        {QStringLiteral("c2sc"), QStringLiteral("SC")},
        {QStringLiteral("frac"), QString::fromUtf8("\u00bd")},
        {QStringLiteral("ordn"), QString::fromUtf8("1\u02e2\u1d57")},
        {QStringLiteral("sups"), QString::fromUtf8("x\u00b2")},
        {QStringLiteral("subs"), QString::fromUtf8("x\u2082")},
        {QStringLiteral("sinf"), QString::fromUtf8("H\u2082")},
        {QStringLiteral("numr"), QString::fromUtf8("N\u00b9")},
        {QStringLiteral("dnom"), QString::fromUtf8("D\u2081")},
        {QStringLiteral("onum"), QStringLiteral("12")},
        {QStringLiteral("lnum"), QStringLiteral("34")},
        {QStringLiteral("pnum"), QStringLiteral("56")},
        {QStringLiteral("tnum"), QStringLiteral("78")},
        {QStringLiteral("zero"), QString::fromUtf8("0\u0338")},
        {QStringLiteral("case"), QStringLiteral("A-B")},
        {QStringLiteral("cpsp"), QStringLiteral("A B")},
        {QStringLiteral("locl"), QString::fromUtf8("\U0001F310")},
        {QStringLiteral("mark"), QString::fromUtf8("\u25cc\u0301")},
        {QStringLiteral("mkmk"), QString::fromUtf8("\u25cc\u0301\u0302")},
    };
    if (const auto it = glyphs.constFind(tag); it != glyphs.constEnd())
        return *it;
    if (tag.startsWith(QLatin1String("ss")) || tag.startsWith(QLatin1String("cv")))
        return tag.toUpper();
    return tag.left(2).toUpper();
}

std::optional<OpenTypeCatalog> readFaceFeatures(const QString& path, uint32_t faceIndex)
{
    try {
        const auto font = openStreamedFontFile(path.toStdString(), faceIndex);
        if (!font)
            return std::nullopt;
        OpenTypeCatalog catalog;
        catalog.filePath = path.toStdString();
        catalog.hasGSUB = font->face.has(makeTag("GSUB"));
        catalog.hasGPOS = font->face.has(makeTag("GPOS"));
        catalog.hasGDEF = font->face.has(makeTag("GDEF"));
        const auto names = readNameMap(*font);
        LayoutFeatureContext context{*font, names, {}, {}};
        if (catalog.hasGSUB)
            collectLayoutFeatures(context, makeTag("GSUB"), "GSUB", catalog.gsubFeatureCount);
        if (catalog.hasGPOS)
            collectLayoutFeatures(context, makeTag("GPOS"), "GPOS", catalog.gposFeatureCount);
        for (auto& [tag, feature] : context.features) {
            if (const auto ui = context.uiNames.find(tag); ui != context.uiNames.end())
                feature.name = ui->second;
            catalog.features.push_back(std::move(feature));
        }
        std::stable_sort(catalog.features.begin(), catalog.features.end(),
                         [](const OpenTypeFeature& a, const OpenTypeFeature& b) {
                             const int ra = featureCategoryRank(a.category);
                             const int rb = featureCategoryRank(b.category);
                             return ra != rb ? ra < rb : a.tag < b.tag;
                         });
        if (catalog.features.empty() && !catalog.hasGSUB && !catalog.hasGPOS)
            return std::nullopt;
        return catalog;
    } catch (const std::exception& e) {
        Logger::getInstance().log("ERROR", std::string("Reading the layout features failed: ") + e.what());
        return std::nullopt;
    }
}

QVariantList detailedOpenTypeFeatures(const QString& path, uint32_t faceIndex)
{
    QVariantList list;
    const auto catalog = readFaceFeatures(path, faceIndex);
    if (!catalog)
        return list;
    std::set<std::string> taken;
    for (const OpenTypeFeature& f : catalog->features) {
        if (!taken.insert(f.tag).second)
            continue;
        const QString tag = QString::fromStdString(f.tag);
        list.append(QVariantMap{
            {QStringLiteral("tag"), tag},
            {QStringLiteral("name"), QString::fromStdString(f.name)},
            {QStringLiteral("category"), QString::fromStdString(f.category)},
            {QStringLiteral("description"), QString::fromStdString(f.description)},
            {QStringLiteral("sampleText"), QString::fromStdString(f.sampleText)},
            {QStringLiteral("glyph"), featureSampleGlyph(tag)},
            {QStringLiteral("isDefaultOn"), f.isDefaultOn},
        });
    }
    return list;
}

QStringList supportedOpenTypeTags(const QString& path, uint32_t faceIndex)
{
    const auto catalog = readFaceFeatures(path, faceIndex);
    if (!catalog)
        return {};
    std::set<std::string> tags;  // byte order: upper case before lower case
    for (const OpenTypeFeature& f : catalog->features)
        tags.insert(f.tag);
    QStringList list;
    for (const std::string& t : tags)
        list.append(QString::fromStdString(t));
    return list;
}

}  // namespace Kernova
