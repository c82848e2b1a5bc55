/*
 * Gets a specimen picture by trying three sources in order: the PNG on disk, the in-process
 * engine, then a child process that writes a PNG. Stored and in-process pictures must pass a
 * blankness test before they are returned, and a stored picture of a listed colour font must also
 * show colour. Both ways of drawing end in a rename onto the same cache file name. The program
 * override is shared between threads under programMutex.
 */
#include "render/ColorSpecimen.h"
#include "render/SpecimenRequest.h"

#include "render/FaceFile.h"
#include "render/SkiaEngine.h"
#include "render/SpecimenProbes.h"

#include "platform/DataPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Kernova {

namespace {

const QString kPangram = Kernova::kDefaultSpecimenText;

QMutex programMutex;
QString programOverride;

QString rendererProgram()
{
    QMutexLocker lock(&programMutex);
    if (!programOverride.isEmpty())
        return programOverride;
    // Resolves the link to the real executable; the result is empty when that file no longer
    // exists, and renderColorSpecimen then gives up.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

bool namesKnownColourFont(const QString& fontPath)
{
    static const QStringList names = {QStringLiteral("nabla"),        QStringLiteral("honk"),
                                      QStringLiteral("bungee spice"), QStringLiteral("bungee tint"),
                                      QStringLiteral("kalnia glaze"), QStringLiteral("sixtyfour convergence"),
                                      QStringLiteral("foldit")};
    // Only the file name counts, lower-cased and without its last suffix: "Nabla-Regular.ttf"
    // becomes "nabla-regular", which contains "nabla".
    const QString base = QFileInfo(fontPath).completeBaseName().toLower();
    for (const QString& n : names)
        if (base.contains(n))
            return true;
    return false;
}

// Saves a PNG under a temporary name in the same folder and renames it over
// the cache file, so concurrent renders never leave a half-written file.
bool savePngAtomically(const QImage& image, const QString& file)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&out, "PNG")) {
        // Keeps a half-encoded PNG from replacing the present cache file.
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace

void setColorRendererProgram(const QString& program)
{
    QMutexLocker lock(&programMutex);
    programOverride = program;
}

bool showsColour(const QImage& source)
{
    if (source.isNull())
        return false;
    // The cast to QRgb below needs 32-bit pixels, and unpremultiplied channels keep faint pixels
    // comparable with opaque ones.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // Samples about 20 rows by 40 columns: a 600x72 image is read every 15 pixels across and every
    // 3 down. The minimum of 1 keeps the loops advancing on tiny images.
    const int sy = std::max(1, image.height() / 20), sx = std::max(1, image.width() / 40);
    for (int y = 0; y < image.height(); y += sy) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += sx) {
            const QRgb p = row[x];
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            // Nearly transparent pixels are skipped, and small channel differences still count as
            // grey: (200,190,186) differs by at most 14 and is grey, (200,190,184) differs by 16
            // and is colour.
            if (qAlpha(p) > 20 && (std::abs(r - g) > 15 || std::abs(r - b) > 15 || std::abs(g - b) > 15))
                return true;
        }
    }
    return false;
}

QString colorSpecimenCacheFile(const QString& cacheFolder, const QString& fontPath, const QString& sample, int height,
                               int wrapWidth, const QVariantMap& axes)
{
    QByteArray key = "v5_multiline_" + fontPath.toUtf8() + '_' + sample.toUtf8() + '_' + QByteArray::number(height)
                   + "_w" + QByteArray::number(wrapWidth);
    // QVariantMap iterates in key order, so equal axes give the same key however they were
    // inserted. Values keep six significant digits: 400.0 adds "_wght=400" for the axis "wght".
    for (auto it = axes.constBegin(); it != axes.constEnd(); ++it)
        key += '_' + it.key().toUtf8() + '=' + QString::number(it.value().toDouble(), 'g', 6).toUtf8();
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex());
    // The hash covers the full font path, so fonts with the same file name in different folders
    // get separate files.
    return cacheFolder + QLatin1Char('/') + QFileInfo(fontPath).completeBaseName() + QLatin1Char('_') + digest
         + QStringLiteral(".png");
}

QStringList renderColrArguments(const QString& fontPath, const QString& pngPath, const QString& sample, int height,
                                const QVariantMap& axes)
{
    QStringList args{QStringLiteral("--render-colr"), fontPath, pngPath, sample, QString::number(height)};
    // The sixth argument is present only when there are axes; the first five have fixed positions.
    if (!axes.isEmpty())
        args << variationString(axes);
    return args;
}

QImage renderColorSpecimen(SkiaEngine& skia, const QString& path, const QString& text, int pixelHeight,
                           const QVariantMap& axes, int wrapWidth, int align, const QColor& colour)
{
    // A later face of a collection is named by its face key, "<path>#N".
    if (path.isEmpty() || !QFileInfo(faceKeyFile(path)).isFile())
        return {};
    const int H = pixelHeight < 1 ? 72 : pixelHeight;
    const QString S = text.trimmed().isEmpty() ? kPangram : text;
    const QString folder = QString::fromStdString(Platform::defaultDataDirectory().string()) + QStringLiteral("/Specimens/color");
    QDir().mkpath(folder);
    const QString F = colorSpecimenCacheFile(folder, path, S, H, wrapWidth, axes);

    // A stored file that is unreadable, blank or wrongly grey is not returned; drawing goes on and
    // may replace it.
    if (QFileInfo(F).isFile()) {
        const QImage cached(F);
        if (!cached.isNull() && !isBlankSpecimenImage(cached, int(S.size()))
            && (!namesKnownColourFont(path) || showsColour(cached)))
            return cached;
    }

    if (skia.isAvailable()) {
        const QImage image = skia.renderSpecimen(path, S, H, wrapWidth, align, colour, variationString(axes));
        if (!image.isNull() && !isBlankSpecimenImage(image, int(S.size()))) {
            // The result of saving is ignored: the picture is still returned, and a later call can
            // draw it again.
            savePngAtomically(image, F);
            return image;
        }
    }

    // The child writes to a private temporary name; it becomes the cache
    // file only after a successful exit.
    const QString program = rendererProgram();
    if (program.isEmpty())
        return {};
    // The thread id in hex keeps two threads drawing the same specimen from writing to one
    // temporary file.
    const QString temporary = F + QStringLiteral(".%1.tmp").arg(quintptr(QThread::currentThreadId()), 0, 16);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a display server the child needs Qt's offscreen platform to start.
    if (env.value(QStringLiteral("DISPLAY")).isEmpty() && env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProgram(program);
    child.setArguments(renderColrArguments(path, temporary, S, H, axes));
    child.start(QIODevice::ReadWrite);
    QImage result;
    // Blocks the calling thread for up to six seconds for the start and six more for the finish. A
    // crash, a non-zero exit code or an absent output file leaves the result null.
    if (child.waitForStarted(6000) && child.waitForFinished(6000) && child.exitStatus() == QProcess::NormalExit
        && child.exitCode() == 0 && QFileInfo(temporary).isFile()) {
        // rename(2) replaces the old file in one step; readers see either file whole.
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(F).toStdString(), ec);
        if (!ec)
            result = QImage(F);
    }
    // A child that timed out is killed and waited for before the removal below, so it does not go
    // on writing to the file.
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(1000);
    }
    // Clears what a failed run left behind; after a successful rename nothing has this name.
    QFile::remove(temporary);
    return result;
}

}  // namespace Kernova
