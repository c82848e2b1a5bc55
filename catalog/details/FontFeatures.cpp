/*
 * Reads the OpenType features of one face and hands them out as a list of maps in catalogue order
 * or as a sorted list of tags. Both go through readFaceFeatures and turn its missing result into
 * an empty list, so their callers cannot tell a failed read from a face without features.
 */
#include "catalog/details/FontFeatures.h"

#include "fontfile/OpenTypeCatalog.h"

#include <QVariantMap>

#include <set>

namespace Kernova {

QString featureSampleGlyph(const QString& tag)
{
    return QString::fromStdString(describeOpenTypeFeature(tag.toStdString()).sampleGlyph);
}

std::optional<OpenTypeCatalog> readFaceFeatures(const QString& path, uint32_t faceIndex)
{
    OpenTypeCatalog catalog;
    if (!extractOpenTypeCatalog(path.toStdString(), catalog, faceIndex))
        return std::nullopt;
    return catalog;
}

QVariantList detailedOpenTypeFeatures(const QString& path, uint32_t faceIndex)
{
    QVariantList list;
    const auto catalog = readFaceFeatures(path, faceIndex);
    if (!catalog)
        return list;
    std::set<std::string> taken;
    for (const OpenTypeFeature& f : catalog->features) {
        // insert() reports whether the tag is new, so the first feature with a tag is listed and
        // later ones are dropped. The set serves only as a filter here; walking it instead would
        // lose the catalogue's order.
        if (!taken.insert(f.tag).second)
            continue;
        const QString tag = QString::fromStdString(f.tag);
        list.append(QVariantMap{
            {QStringLiteral("tag"), tag},
            {QStringLiteral("name"), QString::fromStdString(f.name)},
            {QStringLiteral("category"), QString::fromStdString(f.category)},
            {QStringLiteral("description"), QString::fromStdString(f.description)},
            {QStringLiteral("sampleText"), QString::fromStdString(f.sampleText)},
            {QStringLiteral("glyph"), QString::fromStdString(f.sampleGlyph)},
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
