#pragma once

#include <QObject>

#include <QElapsedTimer>
#include <memory>
#include <optional>

namespace Kernova::Platform {

// How long the user has left the desktop alone.
class IdleSource {
public:
    virtual ~IdleSource() = default;
    // Seconds since the last keyboard or pointer input; nothing when it
    // cannot be told.
    virtual std::optional<int> idleSeconds() = 0;
    // What the answer comes from, for the log ("GNOME idle monitor", ...).
    virtual const char* name() const = 0;
};

// Counts from the last input event any window of this program saw: the
// answer when the desktop says nothing.
class OwnInputIdleSource : public QObject, public IdleSource {
public:
    // Watches the application's events from now on (a GUI application is
    // needed; otherwise it counts from its creation).
    OwnInputIdleSource();
    std::optional<int> idleSeconds() override;
    const char* name() const override { return "input seen by this program"; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer m_sinceInput;
};

// The desktop's own idle time where it tells it: GNOME's idle monitor or the
// freedesktop screen saver over the session bus, else the X11 screen-saver
// extension, else the input this program's windows saw. Probed once.
std::unique_ptr<IdleSource> makeDesktopIdleSource();

}  // namespace Kernova::Platform
