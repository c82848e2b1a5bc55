#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QRect>
#include <QString>

// The images the matcher's canvas and results show (the working image, the
// crop), served to the view under the id "matchershown" ("<slot>/<revision>"). Encoding a 12-megapixel sample
// as a PNG data URL after every edit took most of a second; the view instead
// asks this provider for the image itself, which is shared with the
// controller's working image (no copy, no encoding).
//
// Images are kept in a process-wide table by slot number (a controller takes
// one per image it shows), so that every controller (the program's, and those
// a test makes) reaches the one provider an engine holds. A controller
// publishes on every change and withdraws its images when it goes.
class MatcherShownImageProvider : public QQuickImageProvider {
public:
    static constexpr const char* kProviderId = "matchershown";

    MatcherShownImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // A new slot number for one image a controller shows.
    static int registerController();
    // Stores `image` as what slot `controller` shows now and returns the
    // address for the view ("image://matchershown/<slot>/<revision>"). With
    // a `region`, the slot shows only that rectangle of the image, cut out
    // when asked for (a crop costs nothing until the view shows it).
    static QString publish(int controller, const QImage& image, const QRect& region = QRect());
    static void withdraw(int controller);
    // The image an id names; null for an unknown controller or a bad id.
    static QImage shownImage(const QString& id);
};
