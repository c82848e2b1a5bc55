/*
 * Moves family accumulators, finds or creates them in a map by key, and reduces version texts to a
 * comparable form. The move constructor goes through the move assignment, so one place decides
 * what is taken from the source and what is merely copied.
 */
#include "catalog/filter/FamilyAccumulator.h"

FamilyAccumulator::FamilyAccumulator(FamilyAccumulator&& other) noexcept
{
    *this = std::move(other);
}

// Members are named one by one, so a field added to the struct must be added here too or a move
// loses it. In `other`, primaryScript ends up empty, not at its default "latin".
FamilyAccumulator& FamilyAccumulator::operator=(FamilyAccumulator&& other) noexcept
{
    if (this == &other)
        return *this;
    familyName = std::exchange(other.familyName, QString());
    designer = std::exchange(other.designer, QString());
    foundry = std::exchange(other.foundry, QString());
    styles = std::exchange(other.styles, QList<FontStyleItem>());
    styleKeys = std::exchange(other.styleKeys, QStringList());
    casing = std::exchange(other.casing, QString());
    primaryScript = std::exchange(other.primaryScript, QString());
    totalFileSize = other.totalFileSize;
    newestWriteTime = other.newestWriteTime;
    isVariable = other.isVariable;
    isColor = other.isColor;
    isOpenType = other.isOpenType;
    isActivated = other.isActivated;
    timedExpiresAt = other.timedExpiresAt;
    isFavorite = other.isFavorite;
    isSystem = other.isSystem;
    isProtected = other.isProtected;
    Kernova::copyClassification(*this, other);
    classificationConfidence = other.classificationConfidence;
    classificationPriority = other.classificationPriority;
    classVotes = other.classVotes;
    classCounts = other.classCounts;
    isGoogle = other.isGoogle;
    return *this;
}

FamilyAccumulator& familyAccumulatorAt(FamilyAccumulatorMap& map, const QString& key)
{
    // From here on the map owns its data, so writes through the returned reference don't reach a
    // copy that shared it.
    map.detach();
    auto it = map.find(key);
    if (it == map.end())
        it = map.insert(key, FamilyAccumulator());
    return it.value();
}

QString normalizeVersionString(const QString& version)
{
    if (version.isEmpty())
        return {};
    QString v = version.trimmed();
    // "Version " is eight characters with its space. A bare v goes only before a digit: "v2.001"
    // loses it, "vista" does not.
    if (v.startsWith(QLatin1String("Version "), Qt::CaseInsensitive))
        v = v.mid(8).trimmed();
    else if (v.size() > 1 && (v[0] == QLatin1Char('v') || v[0] == QLatin1Char('V')) && v[1].isDigit())
        v = v.mid(1).trimmed();
    // A semicolon in first place cuts nothing, as the result would be empty.
    const qsizetype semicolon = v.indexOf(QLatin1Char(';'));
    if (semicolon > 0)
        v = v.left(semicolon).trimmed();
    return v.toLower();
}
