#pragma once

// Helpers of the matcher controller tests: images written to the test's
// own folder, and the last feedback the controller gave.

#include "db/FontDatabase.h"
#include "matcher/FontMatcherController.h"
#include "matcher/engine/FontMatcherEngine.h"
#include "tests/support/TestEnvironment.h"

#include <QImage>
#include <QObject>
#include <QPainter>
#include <QString>
#include <vector>

namespace Kernova::Test {

struct Feedback {
    QString message;
    bool success = false;
};

// An empty font database in a folder of the test's own and an engine over
// it, for a controller whose test reads no fonts.
struct EmptyMatcherServices {
    EmptyMatcherServices() { (void)db.initialize(); }
    std::filesystem::path dir = makeTempDir("matcher-empty");
    FontDatabase db{dir};
    FontMatcherEngine engine{db};
};

// The one empty database of a test process, for controllers whose tests
// read no fonts.
inline EmptyMatcherServices& noFonts()
{
    static EmptyMatcherServices services;
    return services;
}

// Records every actionFeedback of a controller.
class FeedbackLog {
public:
    explicit FeedbackLog(FontMatcherController& controller)
    {
        QObject::connect(&controller, &FontMatcherController::actionFeedback,
                         [this](const QString& message, bool success) { entries.push_back({message, success}); });
    }
    Feedback last() const { return entries.empty() ? Feedback{} : entries.back(); }
    std::vector<Feedback> entries;
};

// An opaque image with black bars on white, one bar per letter.
inline QImage barsImage(int w, int h, const std::vector<QRect>& bars)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const QRect& bar : bars)
        painter.fillRect(bar, Qt::black);
    painter.end();
    return image;
}

inline QString saveImage(const QImage& image, const std::string& name, const char* format = nullptr)
{
    static const std::filesystem::path dir = makeTempDir("matcher-images");
    const QString path = QString::fromStdString((dir / name).string());
    image.save(path, format);
    return path;
}

}  // namespace Kernova::Test
