#pragma once

#include "catalog/model/FontItem.h"
#include "fontfile/StyleClassification.h"

#include <QMap>
#include <QString>

#include <array>
#include <cstdint>

// Everything the row builder learns about one family while it walks the
// database records; one row is made from it after the walk.
struct FamilyAccumulator : Kernova::StyleClassification {
    FamilyAccumulator() = default;
    FamilyAccumulator(const FamilyAccumulator&) = default;
    FamilyAccumulator& operator=(const FamilyAccumulator&) = default;
    // Takes over the texts and the style list, leaving them empty in `other`.
    FamilyAccumulator(FamilyAccumulator&& other) noexcept;
    FamilyAccumulator& operator=(FamilyAccumulator&& other) noexcept;

    QString familyName;  // as first seen, case kept
    QString designer;    // the first style's that names one
    QString foundry;
    QList<FontStyleItem> styles;
    QStringList styleKeys;  // each style's key (trimmed, lower-cased name), beside `styles`
    int64_t totalFileSize = 0;
    uint64_t newestWriteTime = 0;
    bool isVariable = false;
    bool isColor = false;
    bool isOpenType = false;
    bool isActivated = false;
    uint64_t timedExpiresAt = 0;
    bool isFavorite = false;
    QString casing;
    bool isSystem = false;
    bool isProtected = false;
    QString primaryScript = QStringLiteral("latin");
    float classificationConfidence = 0.0f;
    int32_t classificationPriority = 0;  // 0 none, 1 first classified, 2 a regular style, 3 set by the user
    std::array<float, 9> classVotes{};
    std::array<int32_t, 9> classCounts{};
    bool isGoogle = false;
};

using FamilyAccumulatorMap = QMap<QString, FamilyAccumulator>;

// The accumulator under `key`, created with the defaults when absent. A map
// shared with another copy is detached first.
FamilyAccumulator& familyAccumulatorAt(FamilyAccumulatorMap& map, const QString& key);

// The comparable form of a font version: "Version 2.001; ttfautohint" and
// "v2.001" both give "2.001".
QString normalizeVersionString(const QString& version);
