/*
 * Loads an optional shared library at first use and draws text through its C functions. The first
 * availability question runs the search and loading under the mutex, and its outcome stands for
 * the object's lifetime, so a failure is not retried. Rendering asks that question first and calls
 * the function pointers only after a yes; they then stay unchanged until the destructor unloads
 * the library.
 */
#include "render/SkiaEngine.h"

#include "platform/DataPaths.h"
#include "platform/Logger.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace Kernova {

QString variationString(const QVariantMap& axes)
{
    QStringList parts;
    // A value that does not convert to a number is written as 0.
    for (auto it = axes.constBegin(); it != axes.constEnd(); ++it)  // QVariantMap iterates in key order
        parts << it.key() + QLatin1Char('=') + QString::number(it.value().toDouble(), 'g', 6);
    return parts.join(QLatin1Char(','));
}

// Unloading leaves the function pointers dangling, so no render may still be running. Images
// already returned own their pixels and stay valid.
SkiaEngine::~SkiaEngine()
{
    if (m_module)
        dlclose(m_module);
}

QStringList SkiaEngine::candidatePaths(const QString& programFolder)
{
    const QString folder = QDir::cleanPath(programFolder);
    // A relative folder would make the result depend on the working folder, so it gives no
    // candidates. For "/opt/app/bin" the last candidate is "/opt/app/Build/libKernovaSkia.so".
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return {};
    return {folder + QStringLiteral("/libKernovaSkia.so"), folder + QStringLiteral("/Build/libKernovaSkia.so"),
            QDir::cleanPath(folder + QStringLiteral("/../Build/libKernovaSkia.so"))};
}

void SkiaEngine::initialize()
{
    QMutexLocker lock(&m_mutex);
    if (m_attempted)
        return;
    m_attempted = true;
    const QString folder = QString::fromStdString(Platform::executableDirectory().string());
    QString path;
    // The first existing file decides; if it fails to load, later candidates are not tried.
    for (const QString& candidate : candidatePaths(folder))
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    if (path.isEmpty()) {
        // The library is optional: without it the other renderers draw.
        logInfo(QStringLiteral("SkiaEngine: libKernovaSkia.so is not installed (looked in %1); using the built-in renderers.")
                    .arg(QDir::cleanPath(folder) + QStringLiteral("/libKernovaSkia.so"))
                    .toStdString());
        return;
    }
    // An absolute path: dlopen never searches for it.
    m_module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) {
        logWarn(QStringLiteral("SkiaEngine: Failed to load libKernovaSkia.so from: %1").arg(path).toStdString());
        return;
    }
    m_initialize = reinterpret_cast<InitializeFn>(dlsym(m_module, "KernovaSkia_Initialize"));
    m_render = reinterpret_cast<RenderFn>(dlsym(m_module, "KernovaSkia_RenderSpecimen"));
    m_clear = reinterpret_cast<ClearFn>(dlsym(m_module, "KernovaSkia_ClearCache"));
    // The library's own initialiser runs only once all three functions are found; either failure
    // falls through to the unloading below.
    if (!m_initialize || !m_render || !m_clear) {
        logWarn("SkiaEngine: libKernovaSkia.so missing required export functions");
    } else if (!m_initialize()) {
        logWarn("SkiaEngine: KernovaSkia_Initialize failed");
    } else {
        m_available = true;
        logInfo(QStringLiteral("SkiaEngine: in-process vector engine successfully initialized from %1")
                    .arg(path)
                    .toStdString());
        return;
    }
    dlclose(m_module);
    // Cleared so that the destructor does not close the module a second time.
    m_module = nullptr;
    m_initialize = nullptr;
    m_render = nullptr;
    m_clear = nullptr;
}

bool SkiaEngine::isAvailable()
{
    // Takes and releases the same non-recursive mutex, so calling it after the lock below would
    // deadlock.
    initialize();
    QMutexLocker lock(&m_mutex);
    return m_available;
}

QImage SkiaEngine::renderSpecimen(const QString& fontPath, const QString& text, int pixelHeight, int wrapWidth,
                                  int align, const QColor& colour, const QString& variations)
{
    if (!isAvailable())
        return {};
    const QByteArray path = fontPath.toUtf8(), sample = text.toUtf8(), axes = variations.toUtf8();
    // Packed as 0xAARRGGBB, so opaque red is 0xFFFF0000; an invalid colour is passed as 0.
    const unsigned argb = colour.isValid() ? (unsigned(colour.alpha()) << 24 | unsigned(colour.red()) << 16
                                              | unsigned(colour.green()) << 8 | unsigned(colour.blue()))
                                           : 0u;
    int width = 0, height = 0, stride = 0;
    unsigned char* pixels = nullptr;
    // At four bytes per pixel a width of 100 needs a stride of at least 400; less would make
    // QImage read across rows.
    if (!m_render(path.constData(), sample.constData(), pixelHeight, wrapWidth, align, argb,
                  variations.isEmpty() ? nullptr : axes.constData(), &width, &height, &stride, &pixels)
        || !pixels || width <= 0 || height <= 0 || stride < width * 4)
        return {};
    // A QImage built on a foreign buffer does not own it; the copy does.
    return QImage(pixels, width, height, stride, QImage::Format_ARGB32_Premultiplied).copy();
}

}  // namespace Kernova
