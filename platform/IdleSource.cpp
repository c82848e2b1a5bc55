/*
 * Finds how long the user has been idle, from the best source that works on this desktop.
 * makeDesktopIdleSource() tries GNOME, then the freedesktop screen saver, then X11, and falls back
 * to counting from events seen by this application, so it always returns a source. The choice is
 * made once; a bus source that fails later answers with nothing rather than switching to another.
 */
#include "platform/IdleSource.h"

#include "platform/Logger.h"
#include "platform/X11IdleTime.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QEvent>
#include <QGuiApplication>


namespace Kernova::Platform {
namespace {

// A session-bus call must never hold the GUI thread for long.
constexpr int kBusTimeoutMs = 200;

// GNOME (X11 and Wayland): milliseconds since the last input.
class GnomeIdleMonitor : public IdleSource {
public:
    GnomeIdleMonitor()
        : m_monitor(QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                    QStringLiteral("org.gnome.Mutter.IdleMonitor"), QDBusConnection::sessionBus())
    {
        // The call in idleSeconds() blocks its thread until the reply or this time-out.
        m_monitor.setTimeout(kBusTimeoutMs);
    }
    std::optional<int> idleSeconds() override
    {
        const QDBusReply<quint64> reply = m_monitor.call(QStringLiteral("GetIdletime"));
        // A missing service, an error and a time-out all end here, which is also how the probe
        // rejects this source.
        if (!reply.isValid())
            return std::nullopt;
        // Whole seconds, rounded down: 61500 ms gives 61.
        return int(reply.value() / 1000);
    }
    const char* name() const override { return "GNOME idle monitor"; }

private:
    QDBusInterface m_monitor;
};

// KDE and other desktops implementing the freedesktop screen saver.
class FreedesktopScreenSaver : public IdleSource {
public:
    FreedesktopScreenSaver()
        : m_saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                  QStringLiteral("org.freedesktop.ScreenSaver"), QDBusConnection::sessionBus())
    {
        m_saver.setTimeout(kBusTimeoutMs);
    }
    std::optional<int> idleSeconds() override
    {
        const QDBusReply<uint> reply = m_saver.call(QStringLiteral("GetSessionIdleTime"));
        if (!reply.isValid())
            return std::nullopt;
        return int(reply.value() / 1000);
    }
    const char* name() const override { return "freedesktop screen saver"; }

private:
    QDBusInterface m_saver;
};

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

}  // namespace

OwnInputIdleSource::OwnInputIdleSource()
{
    // Started here so that elapsed() is valid before the first input arrives.
    m_sinceInput.start();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

std::optional<int> OwnInputIdleSource::idleSeconds()
{
    return int(m_sinceInput.elapsed() / 1000);
}

bool OwnInputIdleSource::eventFilter(QObject* watched, QEvent* event)
{
    if (isInputEvent(event->type()))
        m_sinceInput.restart();
    // The base filter returns false, so events are only observed and still reach their targets.
    return QObject::eventFilter(watched, event);
}

std::unique_ptr<IdleSource> makeDesktopIdleSource()
{
    std::unique_ptr<IdleSource> source;
    if (QDBusConnection::sessionBus().isConnected()) {
        auto gnome = std::make_unique<GnomeIdleMonitor>();
        // Creating the interface does not prove that the service answers, so a trial call decides
        // and its value is dropped.
        if (gnome->idleSeconds())
            source = std::move(gnome);
        if (!source) {
            auto freedesktop = std::make_unique<FreedesktopScreenSaver>();
            if (freedesktop->idleSeconds())
                source = std::move(freedesktop);
        }
    }
    // openX11IdleTime() is tried only on Qt's xcb platform; a null result falls through to the
    // program's own input.
    if (!source && QGuiApplication::platformName() == QLatin1String("xcb"))
        source = openX11IdleTime();
    if (!source)
        source = std::make_unique<OwnInputIdleSource>();
    logInfo(std::string("IdleSource: Idle time comes from the ") + source->name() + ".");
    return source;
}

}  // namespace Kernova::Platform
