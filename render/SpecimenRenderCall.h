#pragma once

// One call of the specimen rendering entry as a value, so the provider, the
// glyph sheets and the warm-up worker can be given another renderer (tests
// count and delay renders through it).

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace Kernova {

struct SpecimenRenderArgs {
    QString fontPath;
    QString text;
    int height = 72;
    bool isColor = false;
    QVariantMap axes;
    int wrapWidth = 0;
    int align = 0;
    QColor colour;
    float lineHeight = 1.35f;
    int tracking = 0;
    bool italic = false;
    QColor background;
    bool glyphMode = false;
    QStringList features;  // shaped with exactly these when not empty
};

using SpecimenRenderFunction = std::function<QImage(const SpecimenRenderArgs&)>;

struct SpecimenEngines;

// renderSpecimenImage with these arguments, drawn with `engines`.
QImage renderSpecimen(const SpecimenEngines& engines, const SpecimenRenderArgs& args);
// That call over `engines`, which outlive the answer.
SpecimenRenderFunction specimenRenderer(const SpecimenEngines& engines);

}  // namespace Kernova
