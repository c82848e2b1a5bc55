#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantList>

// What one missing-font resolution hands back to the GUI thread.
struct MissingFontsOutcome {
    struct Activated {
        QString filePath;
        QString familyName;
        QString styleName;
    };
    QVariantList resolved;    // maps: familyName, postscriptName, styleName, filePath, status
    QVariantList unresolved;  // maps: familyName, postscriptName, styleName, status, candidateCount
    QList<Activated> activated;
    int activatedCount = 0;
    QString reportText;
    QString hostName;
    QString signature;
    QString documentTitle;
    int totalFonts = 0;  // fonts in the report, skipped ones included
    bool autoActivationApplied = false;
};
