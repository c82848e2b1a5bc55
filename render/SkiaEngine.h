#pragma once

// The optional in-process colour text library, libKernovaSkia.so. It is only
// ever loaded by absolute path from the program's own folder (never from the
// working folder or the library search path); without it every caller uses
// the other renderers.

#include <QColor>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QVariantMap>

namespace Kernova {

// The axis map as "tag=value" pairs in tag order joined by ",", values in the
// shortest form with 6 significant digits ("wght=700,wdth=87.5").
QString variationString(const QVariantMap& axes);

class SkiaEngine {
public:
    // Loads nothing yet: the library is looked for at the first question.
    SkiaEngine() = default;
    SkiaEngine(const SkiaEngine&) = delete;
    SkiaEngine& operator=(const SkiaEngine&) = delete;

    bool isAvailable();
    QImage renderSpecimen(const QString& fontPath, const QString& text, int pixelHeight, int wrapWidth, int align,
                          const QColor& colour, const QString& variations);

    // The files tried, in order, all inside the program's folder.
    static QStringList candidatePaths(const QString& programFolder);

    ~SkiaEngine();

private:
    void initialize();

    using InitializeFn = bool (*)();
    using RenderFn = bool (*)(const char*, const char*, int, int, int, unsigned, const char*, int*, int*, int*,
                              unsigned char**);
    using ClearFn = void (*)();

    QMutex m_mutex;
    bool m_attempted = false;
    bool m_available = false;
    void* m_module = nullptr;
    InitializeFn m_initialize = nullptr;
    RenderFn m_render = nullptr;
    ClearFn m_clear = nullptr;
};

}  // namespace Kernova
