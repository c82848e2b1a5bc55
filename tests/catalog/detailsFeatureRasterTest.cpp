// Specimens asked for with an OpenType feature list: the request names the
// features, the cache key tells them apart and the shaper applies them.
#include "render/SpecimenRenderCall.h"
#include "render/SpecimenRequest.h"
#include "tests/render/TestSpecimenEngines.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using Kernova::Test::testSpecimenEngines;

namespace {

const QString kGaramond = QStringLiteral("/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf");

TEST(DetailFeatureRaster, FeatureListOfARequest)
{
    struct Case {
        const char* query;
        QStringList features;
    };
    const std::vector<Case> cases = {
        {"0?raw=1&t=Ab&feat=smcp,tnum", {"smcp", "tnum"}},
        {"0?raw=1&t=Ab&feat=smcp%2Ctnum", {"smcp", "tnum"}},
        {"0?raw=1&t=Ab&feat=smcp,smcp,,toolong,x,ss01", {"smcp", "ss01"}},  // once each, four characters
        {"0?raw=1&t=Ab&feat=sm%22p,liga", {"liga"}},                         // no quotes or symbols
        {"0?raw=1&t=Ab", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Kernova::parseSpecimenQuery(QString::fromLatin1(c.query)).features, c.features) << c.query;

    // The key parts differ with the features, and not without them.
    const QColor black(Qt::black);
    const QString plain = Kernova::specimenVariantSuffix(black, {}, 1.0, 0, false, true, false);
    EXPECT_EQ(Kernova::specimenVariantSuffix(black, {}, 1.0, 0, false, true, false, {}), plain);
    const QString smcp = Kernova::specimenVariantSuffix(black, {}, 1.0, 0, false, true, false, {"smcp"});
    const QString tnum = Kernova::specimenVariantSuffix(black, {}, 1.0, 0, false, true, false, {"tnum"});
    EXPECT_NE(smcp, plain);
    EXPECT_NE(smcp, tnum);
}

TEST(DetailFeatureRaster, SmallCapitalsChangeThePicture)
{
    if (!QFileInfo::exists(kGaramond))
        GTEST_SKIP() << "EB Garamond is not installed";
    Kernova::SpecimenRenderArgs args;
    args.fontPath = kGaramond;
    args.text = QStringLiteral("Hamburgefonstiv");
    args.height = 64;
    args.colour = Qt::black;
    args.lineHeight = 1.0f;

    args.features = {"liga", "calt"};
    const QImage standard = Kernova::renderSpecimen(testSpecimenEngines(), args);
    args.features = {"liga", "calt", "smcp"};
    const QImage smallCaps = Kernova::renderSpecimen(testSpecimenEngines(), args);
    args.features = {};
    const QImage defaults = Kernova::renderSpecimen(testSpecimenEngines(), args);
    ASSERT_FALSE(standard.isNull());
    ASSERT_FALSE(smallCaps.isNull());
    EXPECT_NE(standard, smallCaps) << "small capitals are drawn";
    // Asking for the default set looks like asking for nothing.
    EXPECT_EQ(standard.size(), defaults.size());

    // The same holds in a wrapped layout.
    args.wrapWidth = 400;
    args.features = {"smcp"};
    const QImage wrappedSmall = Kernova::renderSpecimen(testSpecimenEngines(), args);
    args.features = {"kern"};
    const QImage wrappedPlain = Kernova::renderSpecimen(testSpecimenEngines(), args);
    EXPECT_NE(wrappedSmall, wrappedPlain);
}

}  // namespace
