// libFuzzer target for specimen rendering: every input is taken as a font
// file; the text its card would show is chosen from its character map and
// glyphs and drawn, and a fixed mixed-script text is drawn by the FreeType
// and layout rasterisers (one line, wrapped and as a glyph cell), turned into
// SVG specimens, and put through the file probes. The test run replays its
// seeds; tests/fuzz/run.sh render runs it.
#include "render/FreeTypeRasterizer.h"
#include "render/LayoutRasterizer.h"
#include "render/SpecimenProbes.h"
#include "render/SpecimenTextChoice.h"
#include "render/SvgSpecimens.h"

#include "platform/Logger.h"

#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

// The log reduced to nothing: rejected files would otherwise log per input.
void logDebug(std::string_view, LogSource) {}
void logInfo(std::string_view, LogSource) {}
void logWarn(std::string_view, LogSource) {}
void logError(std::string_view, LogSource) {}

namespace {

// A fresh name per input: the rasterisers cache faces by path.
QString scratchPath()
{
    static const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    static unsigned long counter = 0;
    return QString::fromStdString(dir + "/kernova-render-fuzz-" + std::to_string(getpid()) + "-"
                                  + std::to_string(counter++) + ".ttf");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = scratchPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    static const QString text = QString::fromUtf8("Hello, fi \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 "
                                                  "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87 "
                                                  "\xf0\x9f\x98\x80\xe2\x9d\xa4\xef\xb8\x8f");
    const QColor black(0, 0, 0);
    const QString shown = Kernova::coveredSpecimenText(path, QStringLiteral("Sphinx of black quartz, judge my vow."));
    Kernova::renderSpecimenFreeType(path, shown, 32, {}, 0, 0, black, 1.2f, 0, false, QColor(), false);
    Kernova::renderSpecimenFreeType(path, text, 48, {}, 0, 0, black, 1.35f, 2, false, QColor(), false);
    Kernova::renderSpecimenFreeType(path, text, 48, {{QStringLiteral("wght"), 700}}, 300, 1, black, 1.35f, 0, true,
                                    QColor(255, 255, 255), false);
    Kernova::renderSpecimenFreeType(path, QStringLiteral("g"), 32, {}, 0, 0, black, 1.0f, 0, false, QColor(), true);
    static Kernova::LayoutRasterizer rasterizer;
    rasterizer.render(path, text, 48, 0, 0, black, 1.35f, 50, true, QColor(), false);
    rasterizer.render(path, text, 48, 300, 2, black, 1.35f, 0, false, QColor(), false);

    std::string svg;
    Kernova::buildSvgGlyphSpecimen(path.toStdString(), text.toStdString(), svg, {});
    Kernova::buildOutlineSvgSpecimen(path.toStdString(), "Hello", svg, {});
    Kernova::isColorFontFile(path);
    Kernova::hasCustomVariationAxes(path);
    Kernova::isItalicFontFile(path);
    QFile::remove(path);
    return 0;
}
