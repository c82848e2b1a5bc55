#include "render/ColorSpecimen.h"
#include "render/FreeTypeRasterizer.h"
#include "render/LayoutRasterizer.h"
#include "render/SpecimenProbes.h"
#include "render/SpecimenRenderer.h"
#include "render/SvgSpecimens.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/TestSpecimenEngines.h"

#include <QDir>

#include <gtest/gtest.h>

using Kernova::Test::testSpecimenEngines;

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// The colour route would start the running program as its child; in this
// test binary that must never happen, so the child is a program that fails.
class NoColourChild : public ::testing::Environment {
public:
    void SetUp() override { setColorRendererProgram(QStringLiteral("/bin/false")); }
};
const auto* const kNoColourChild = ::testing::AddGlobalTestEnvironment(new NoColourChild);

}  // namespace

// Every renderer takes every broken or hostile fixture without crashing (run
// under AddressSanitizer with KERNOVA_SANITIZE); an image, when there is one,
// keeps within the size limits.
TEST(HostileFonts, EveryRendererTakesEveryFixture)
{
    const QString text = QStringLiteral("AHello, fi مرحبا שלום ") + QString::fromUcs4(U"\U0001F600");
    const QStringList files = QDir(fixture("generated")).entryList({QStringLiteral("*.tt?")}, QDir::Files);
    ASSERT_GE(files.size(), 20);
    for (const QString& name : files) {
        const QString path = fixture("generated/" + name.toStdString());
        for (int wrap : {0, 200}) {
            const QImage ft = renderSpecimenFreeType(path, text, 48, {{QStringLiteral("wght"), 900}}, wrap, 1,
                                                     QColor(0, 0, 0), 1.35f, 3, wrap > 0, QColor(), false);
            if (!ft.isNull()) {
                EXPECT_LE(ft.width(), wrap > 0 ? wrap : 3200) << name.toStdString();
            }
            const auto layout = testSpecimenEngines().layout.render(path, text, 48, wrap, 2, QColor(0, 0, 0), 1.35f, 40, true,
                                                     QColor(), false);
            if (layout.usedLayout) {
                EXPECT_LE(layout.image.width(), 4096) << name.toStdString();
            }
        }
        renderSpecimenFreeType(path, QStringLiteral("g"), 32, {}, 0, 0, QColor(), 1.0f, 0, false, QColor(), true);
        renderSpecimenImage(testSpecimenEngines(), path, text, 48, false, {}, 0, 0, QColor(0, 0, 0), 1.35f, 0, false, QColor(), false);
        std::string svg;
        buildSvgGlyphSpecimen(path.toStdString(), text.toStdString(), svg, {});
        buildOutlineSvgSpecimen(path.toStdString(), text.toStdString(), svg, {});
        isColorFontFile(path);
        isItalicFontFile(path);
        hasCustomVariationAxes(path);
    }
}
