#include "catalog/details/InspectorReportMap.h"

#include "fontfile/FontInspectorReport.h"

#include <QStringList>
#include <QVariantList>

namespace Kernova {

namespace {

QString s(const std::string& text) { return QString::fromStdString(text); }

QStringList list(const std::vector<std::string>& items)
{
    QStringList out;
    for (const std::string& i : items)
        out.append(s(i));
    return out;
}

}  // namespace

QString inspectorHex(uint32_t value)
{
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

QVariantMap inspectorReportMap(const QString& path)
{
    FontInspectorReport r;
    if (!extractFontInspectorReport(path.toStdString(), r))
        return {};
    QVariantMap m;
    m.insert(QStringLiteral("filePath"), path);
    m.insert(QStringLiteral("fileName"), s(r.fileName));
    m.insert(QStringLiteral("fileSize"), quint64(r.fileSize));
    m.insert(QStringLiteral("format"), s(r.format));
    m.insert(QStringLiteral("outlineType"), s(r.outlineType));
    m.insert(QStringLiteral("sfntVersion"), s(r.sfntVersion));
    m.insert(QStringLiteral("glyphCount"), int(r.glyphCount));
    QVariantList tables;
    for (const InspectorTableEntry& t : r.tables)
        tables.append(QVariantMap{{QStringLiteral("tag"), s(t.tag)},
                                  {QStringLiteral("name"), s(t.name)},
                                  {QStringLiteral("category"), s(t.category)},
                                  {QStringLiteral("offset"), quint64(t.offset)},
                                  {QStringLiteral("offsetHex"), inspectorHex(t.offset)},
                                  {QStringLiteral("length"), quint64(t.length)},
                                  {QStringLiteral("checkSumHex"), inspectorHex(t.checkSum)}});
    m.insert(QStringLiteral("tables"), tables);
    if (r.hasHead)
        m.insert(QStringLiteral("head"),
                 QVariantMap{{QStringLiteral("unitsPerEm"), int(r.unitsPerEm)},
                             {QStringLiteral("fontRevision"), r.fontRevision},
                             {QStringLiteral("magicNumber"), inspectorHex(r.magicNumber)},
                             {QStringLiteral("checkSumAdjustment"), inspectorHex(r.checkSumAdjustment)},
                             {QStringLiteral("createdDate"), s(r.createdDate)},
                             {QStringLiteral("modifiedDate"), s(r.modifiedDate)},
                             {QStringLiteral("xMin"), int(r.xMin)},
                             {QStringLiteral("yMin"), int(r.yMin)},
                             {QStringLiteral("xMax"), int(r.xMax)},
                             {QStringLiteral("yMax"), int(r.yMax)},
                             {QStringLiteral("lowestRecPPEM"), int(r.lowestRecPPEM)},
                             {QStringLiteral("macStyleFlags"), list(r.macStyleFlags).join(QStringLiteral(", "))}});
    if (r.hasHhea)
        m.insert(QStringLiteral("hhea"),
                 QVariantMap{{QStringLiteral("ascender"), int(r.ascender)},
                             {QStringLiteral("descender"), int(r.descender)},
                             {QStringLiteral("lineGap"), int(r.lineGap)},
                             {QStringLiteral("advanceWidthMax"), int(r.advanceWidthMax)},
                             {QStringLiteral("minLeftSideBearing"), int(r.minLeftSideBearing)},
                             {QStringLiteral("minRightSideBearing"), int(r.minRightSideBearing)},
                             {QStringLiteral("xMaxExtent"), int(r.xMaxExtent)},
                             {QStringLiteral("caretSlopeRise"), int(r.caretSlopeRise)},
                             {QStringLiteral("caretSlopeRun"), int(r.caretSlopeRun)},
                             {QStringLiteral("caretOffset"), int(r.caretOffset)},
                             {QStringLiteral("numberOfHMetrics"), int(r.numberOfHMetrics)}});
    if (r.hasMaxp)
        m.insert(QStringLiteral("maxp"),
                 QVariantMap{{QStringLiteral("version"), s(r.maxpVersion)},
                             {QStringLiteral("numGlyphs"), int(r.numGlyphs)},
                             {QStringLiteral("maxPoints"), int(r.maxPoints)},
                             {QStringLiteral("maxContours"), int(r.maxContours)},
                             {QStringLiteral("maxCompositePoints"), int(r.maxCompositePoints)},
                             {QStringLiteral("maxCompositeContours"), int(r.maxCompositeContours)},
                             {QStringLiteral("maxZones"), int(r.maxZones)},
                             {QStringLiteral("maxTwilightPoints"), int(r.maxTwilightPoints)},
                             {QStringLiteral("maxStorage"), int(r.maxStorage)},
                             {QStringLiteral("maxSizeOfInstructions"), int(r.maxSizeOfInstructions)}});
    if (r.os2.hasOs2) {
        const Os2Summary& o = r.os2;
        const PanoseSummary& p = o.panose;
        m.insert(QStringLiteral("os2"),
                 QVariantMap{{QStringLiteral("version"), int(o.version)},
                             {QStringLiteral("usWeightClass"), int(o.usWeightClass)},
                             {QStringLiteral("weightClassName"), s(o.weightClassName)},
                             {QStringLiteral("usWidthClass"), int(o.usWidthClass)},
                             {QStringLiteral("widthClassName"), s(o.widthClassName)},
                             {QStringLiteral("xAvgCharWidth"), int(o.xAvgCharWidth)},
                             {QStringLiteral("achVendID"), s(o.achVendID)},
                             {QStringLiteral("sTypoAscender"), int(o.sTypoAscender)},
                             {QStringLiteral("sTypoDescender"), int(o.sTypoDescender)},
                             {QStringLiteral("sTypoLineGap"), int(o.sTypoLineGap)},
                             {QStringLiteral("usWinAscent"), int(o.usWinAscent)},
                             {QStringLiteral("usWinDescent"), int(o.usWinDescent)},
                             {QStringLiteral("sxHeight"), int(o.sxHeight)},
                             {QStringLiteral("sCapHeight"), int(o.sCapHeight)},
                             {QStringLiteral("panose"),
                              QVariantMap{{QStringLiteral("raw"), s(p.raw)},
                                          {QStringLiteral("familyType"), s(p.familyType)},
                                          {QStringLiteral("serifStyle"), s(p.serifStyle)},
                                          {QStringLiteral("weight"), s(p.weight)},
                                          {QStringLiteral("proportion"), s(p.proportion)},
                                          {QStringLiteral("contrast"), s(p.contrast)},
                                          {QStringLiteral("strokeVariation"), s(p.strokeVariation)},
                                          {QStringLiteral("armStyle"), s(p.armStyle)},
                                          {QStringLiteral("letterform"), s(p.letterform)},
                                          {QStringLiteral("midline"), s(p.midline)},
                                          {QStringLiteral("xHeight"), s(p.xHeight)}}},
                             {QStringLiteral("supportedUnicodeBlocks"), list(o.supportedUnicodeBlocks)}});
    }
    m.insert(QStringLiteral("gsubFeatures"), list(r.gsubFeatures));
    m.insert(QStringLiteral("gposFeatures"), list(r.gposFeatures));
    m.insert(QStringLiteral("hasGSUB"), r.hasGSUB);
    m.insert(QStringLiteral("hasGPOS"), r.hasGPOS);
    return m;
}

}  // namespace Kernova
