#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace Kernova {

// One font's classification as the catalogue receives it from a pass.
struct ClassificationItem {
    QString filePath;         // as the catalogue row holds it
    int classification = -1;  // -1 or 0..8
    int propWeight = 1;
    int propWidth = 1;
    int propXHeight = 1;
    int propContrast = 1;
    int propCase = 0;
    bool isMonospace = false;
    float categoryConf = 0.0f;  // not read by the catalogue
};

}  // namespace Kernova

Q_DECLARE_METATYPE(Kernova::ClassificationItem)
