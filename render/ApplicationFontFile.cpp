/*
 * Registers a font with Qt from bytes read into memory, taking them from Qt resources or from a
 * size-limited disk read, and returns Qt's font id or -1 on failure.
 */
#include "render/ApplicationFontFile.h"

#include "fontfile/FontFileParser.h"
#include "fontfile/RegularFile.h"

#include <QByteArray>
#include <QFile>
#include <QFontDatabase>

namespace Kernova {

int addApplicationFontFile(const QString& path)
{
    if (path.isEmpty())
        return -1;
    QByteArray data;
    // A leading colon marks a Qt resource, which QFile can open but native file calls cannot.
    if (path.startsWith(QLatin1Char(':'))) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly))
            return -1;
        data = resource.readAll();
    } else {
        const auto bytes = readRegularFile(QFile::encodeName(path).toStdString(), kMaxFontFileBytes);
        if (!bytes)
            return -1;
        data = QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    }
    if (data.isEmpty())
        return -1;
    return QFontDatabase::addApplicationFontFromData(data);
}

}  // namespace Kernova
