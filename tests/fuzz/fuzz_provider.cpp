// libFuzzer target for the bytes the specimen provider reads without
// rendering: stored specimen rows of specimens.db (size, format and the
// compressed pixel blob), font table directories probed for colour tables,
// and request ids. Built and run by run-provider-fuzz.sh, never by the
// normal build.
#include "render/SpecimenDatabase.h"
#include "render/SpecimenFontResolver.h"
#include "render/SpecimenProbes.h"
#include "render/SpecimenRequest.h"

#include "db/FontDatabase.h"
#include "platform/Logger.h"
#include "tests/fuzz/ScratchFile.h"

#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

void logDebug(std::string_view, LogSource) {}
void logInfo(std::string_view, LogSource) {}
void logWarn(std::string_view, LogSource) {}
void logError(std::string_view, LogSource) {}

// The storage folder is not needed here.
std::string Kernova::FontDatabase::getDataDirectory()
{
    return "/tmp";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const uint8_t mode = data[0] % 3;
    const uint8_t* rest = data + 1;
    const size_t n = size - 1;
    if (mode == 0) {
        // A stored row: width and height from two bytes each, the format
        // from one, the blob after them.
        const int width = (rest[0] << 8 | rest[1]) % 4096;
        const int height = (rest[2] << 8 | rest[3]) % 1024;
        const int format = rest[4] & 1;
        const QByteArray blob(reinterpret_cast<const char*>(rest + 5), qsizetype(n - 5));
        const QImage image = SpecimenDatabase::decodeStored(width, height, format, blob);
        if (!image.isNull() && (image.width() != width || image.height() != height))
            __builtin_trap();
        // A stored picture is tested for ink before it is shown.
        (void)Kernova::isBlankSpecimenImage(image, rest[4] >> 1);
    } else if (mode == 1) {
        const std::string& path = Kernova::Fuzz::scratchFilePath("provider-fuzz", ".ttf");
        QFile f(QString::fromStdString(path));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(reinterpret_cast<const char*>(rest), qint64(n));
            f.close();
            Kernova::fileHasColorTables(QString::fromStdString(path));
            const Kernova::FontFileHead head = Kernova::readFontFileHead(QString::fromStdString(path));
            if (head.isFile && head.size != qint64(n))
                __builtin_trap();
        }
    } else {
        const QString id = QString::fromUtf8(reinterpret_cast<const char*>(rest), qsizetype(n));
        const Kernova::SpecimenQuery q = Kernova::parseSpecimenQuery(id);
        Kernova::specimenAxisString(Kernova::specimenAxisMap({}, q.axes, q.style, q.weight));
        Kernova::adjustSpecimenText(q.text, q.fam, q.path, QStringLiteral("uppercase"), q.raw, q.isGlyph());
    }
    return 0;
}
